// Writes the seed corpus of the skeleton JSON fuzzer.
#include "TextSeeds.h"
#include "FuzzEntry.h"

// The first seed is one document that reaches many sections of the format at once, and its body
// and hand attachments match the regions of the fuzzer's atlas. The others are small and odd: a
// parent that no bone defines, text after the closing brace, and an array at the top level with a
// surrogate pair and the escape \q, which JSON does not have.
static int WriteSeeds(const std::string& folder)
{
    // Raw strings hand the backslashes to the reader unchanged. Mesh m has 15 vertex numbers for 3
    // uv pairs, the weighted form: 1,0,1,0,1 is one bone, bone 0, x 1, y 0, weight 1. The arm's
    // angle keys go from 170 to -170, only 20 degrees apart across the wrap.
    return WriteTextSeeds(
        folder,
        {
            R"({"skeleton":{"hash":"h","spine":"3.4"},"bones":[{"name":"root"},{"name":"arm","parent":"root","length":10,"rotation":30}],
"slots":[{"name":"body","bone":"root","attachment":"body","color":"ff8000ff"},{"name":"hand","bone":"arm","attachment":"m"}],
"ik":[{"name":"ik","bones":["arm"],"target":"root"}],"transform":[{"name":"t","bones":["arm"],"target":"root","x":3}],
"path":[{"name":"p","bones":["arm"],"target":"hand","spacingMode":"fixed","rotateMode":"chain"}],
"skins":{"default":{"body":{"body":{"width":32,"height":32},"box":{"type":"boundingbox","vertexCount":3,"vertices":[0,0,9,0,0,9]}},
"hand":{"m":{"type":"mesh","path":"hand","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"vertices":[1,0,1,0,1,1,1,5,0,1,1,0,1,9,1]},
"l":{"type":"linkedmesh","path":"hand","parent":"m"},"line":{"type":"path","vertexCount":3,"vertices":[0,0,1,1,2,2],"lengths":[5]}}}},
"events":{"e":{"int":1,"string":"s"}},
"animations":{"a":{"bones":{"arm":{"rotate":[{"time":0,"angle":170,"curve":[0.2,0,0.8,1]},{"time":1,"angle":-170,"curve":"stepped"},{"time":2,"angle":0}],
"translate":[{"time":0,"x":1,"y":2}],"scale":[{"time":0.5,"x":2,"y":2}],"shear":[{"time":0,"x":5}]}},
"slots":{"body":{"color":[{"time":0,"color":"ffffffff"},{"time":1,"color":"00000000"}],"attachment":[{"time":0.5,"name":null}]}},
"ik":{"ik":[{"time":0,"mix":0.5,"bendPositive":false}]},"transform":{"t":[{"time":0,"rotateMix":0.2}]},
"paths":{"p":{"position":[{"time":0,"position":1}],"spacing":[{"time":0,"spacing":2}],"mix":[{"time":0}]}},
"deform":{"default":{"hand":{"m":[{"time":0,"offset":2,"vertices":[1,1]},{"time":1}]}}},
"drawOrder":[{"time":0.2,"offsets":[{"slot":"hand","offset":-1}]},{"time":0.8}],
"events":[{"time":0,"name":"e"},{"time":1.9,"name":"e","int":3}]}}})",
            R"({"bones":[{"name":"a","parent":"b"}]})",
            R"({"bones":[],"animations":{"x":{"drawOrder":[{"offsets":[]}]}}} trailing)",
            R"(["\ud83d\ude00\u0041\q", -1.5e3, true, null, false, {}])",
        });
}

QS_SEED_WRITER(SkeletonJson, WriteSeeds);
