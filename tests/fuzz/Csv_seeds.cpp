// Writes the seed corpus of the comma-separated reader's fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

// Hands WriteTextSeeds six small texts that vary line ends, short rows, quoted commas and doubled
// quotes, a leading byte order mark, and stray quotes beside a lone carriage return.
static int WriteSeeds(const std::string& folder)
{
    return WriteTextSeeds(folder,
                          {
                              "a,b\nc,d",
                              "a,b\r\nc,d\r\n",
                              "1,2,3\n4\n",
                              "\"x,y\",z\n\"a\"\"b\",\"\"\n",
                              "\xEF\xBB\xBFname,score\r\nada,3\r\n\r\nbob",
                              "\"a\"\",b\",c\r\n\"\",\"\"\"\"\r\n\"a\"\"\"\rq\"r,s",
                          });
}

QS_SEED_WRITER(Csv, WriteSeeds);
