/*
 * Checks reading an atlas from text, refusing malformed text, and finding regions by name, both
 * directly and through the attachment loader. The text is parsed from memory, and hooks stand in
 * for the loading of page textures, so no image is needed. The hooks record what they are asked in
 * globals, which PageHooks clears when it is made. Hooks have to be in place before the text is
 * read and stay until the atlas is gone, because pages are created during reading and disposed of
 * with the atlas.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Animation/Atlas.h"
#include "Animation/AttachmentLoader.h"

namespace QS_FILE_ID {

namespace {

// Lets a unique_ptr release the atlas through Atlas_Destroy even when a failed assertion leaves
// the test early. A unique_ptr does not call its deleter for null, so a refused text needs no
// special case.
struct AtlasDeleter {
    void operator()(Atlas* atlas) const { Atlas_Destroy(atlas); }
};
using AtlasPtr = std::unique_ptr<Atlas, AtlasDeleter>;

// The text goes in with its length. A refused text comes back as an empty pointer, which the tests
// check as false.
AtlasPtr Read(const std::string& text, const std::string& directory = "")
{
    return AtlasPtr(Atlas_Create(text.data(), text.size(), directory, nullptr));
}

// Page hooks that note the paths asked for and give every page a 256 × 128 texture.
std::vector<std::string> g_created;
int g_disposed = 0;
void CreatePage(AtlasPage* page, const std::string& path)
{
    g_created.push_back(path);
    page->rendererObject = 7;
    // This differs from the 64 × 32 in the atlas text on purpose of the checks: texture
    // coordinates divided by the wrong size come out four times too large.
    page->width = 256;
    page->height = 128;
}
void DisposePage(AtlasPage*) { ++g_disposed; }

// Installs the two page hooks for as long as the object lives. The setters return the hooks that
// were there before, and the destructor puts those back, so one test does not change what the next
// one sees. Declare it ahead of an atlas: locals are destroyed in reverse order, so the atlas then
// goes while DisposePage is still counting.
class PageHooks {
public:
    PageHooks() : create_(Atlas_SetPageCreateHook(CreatePage)), dispose_(Atlas_SetPageDisposeHook(DisposePage))
    {
        g_created.clear();
        g_disposed = 0;
    }
    ~PageHooks()
    {
        Atlas_SetPageCreateHook(create_);
        Atlas_SetPageDisposeHook(dispose_);
    }

private:
    AtlasPageCreateHook create_;
    AtlasPageDisposeHook dispose_;
};

// Covers the optional parts of the format. The first page has a size line and the second does not;
// head has split and pad, arm only split, leg neither. The text starts with an empty line and ends
// without a line break, and an empty line separates the pages.
const char* const kTwoPages = "\n"
                              "hero.png\n"
                              "size: 64, 32\n"
                              "format: RGBA8888\n"
                              "filter: Linear, MipMapLinearLinear\n"
                              "repeat: xy\n"
                              "head\n"
                              "  rotate: true\n"
                              "  xy: 2, 4\n"
                              "  size: 10, 20\n"
                              "  split: 1, 2, 3, 4\n"
                              "  pad: 5, 6, 7, 8\n"
                              "  orig: 12, 22\n"
                              "  offset: 1, 1\n"
                              "  index: -1\n"
                              "arm\n"
                              "  rotate: false\n"
                              "  xy: 32, 0\n"
                              "  size: 16, 16\n"
                              "  split: 0, 1, 0, 1\n"
                              "  orig: 16, 16\n"
                              "  offset: 0, 0\n"
                              "  index: 3\n"
                              "\n"
                              "extra.png\n"
                              "format: Alpha\n"
                              "filter: Nearest, Nearest\n"
                              "repeat: none\n"
                              "parts/leg\n"
                              "  rotate: t\n"
                              "  xy: 0, 0\n"
                              "  size: 8, 8\n"
                              "  orig: 8, 8\n"
                              "  offset: 0, 0\n"
                              "  index: 0";

} // namespace

TEST(Atlas, PagesAndRegionsAreReadLineByLine)
{
    PageHooks hooks;
    AtlasPtr atlas = Read(kTwoPages, "skel");
    ASSERT_TRUE(atlas);
    // The directory and the page name are joined with a slash, and the pages are created in the
    // order of the text.
    EXPECT_EQ(g_created, (std::vector<std::string>{"skel/hero.png", "skel/extra.png"}));
    ASSERT_EQ(atlas->pages.size(), 2u);
    const AtlasPage* hero = atlas->pages[0].get();
    EXPECT_EQ(hero->format, ATLAS_RGBA8888);
    EXPECT_EQ(hero->minFilter, ATLAS_LINEAR);
    // The filter line gives the minifying filter first and the magnifying one second.
    EXPECT_EQ(hero->magFilter, ATLAS_MIPMAP_LINEAR_LINEAR);
    EXPECT_EQ(hero->uWrap, ATLAS_REPEAT);
    EXPECT_EQ(hero->vWrap, ATLAS_REPEAT);
    // Without a size line the format line is the first tuple; the size is the hook's.
    const AtlasPage* extra = atlas->pages[1].get();
    EXPECT_EQ(extra->format, ATLAS_ALPHA);
    EXPECT_EQ(extra->minFilter, ATLAS_NEAREST);
    EXPECT_EQ(extra->uWrap, ATLAS_CLAMP_TO_EDGE);
    EXPECT_EQ(extra->width, 256);

    ASSERT_EQ(atlas->regions.size(), 3u);
    const AtlasRegion* head = atlas->regions[0].get();
    EXPECT_TRUE(head->rotate);
    // Turned on the page: width and height swap in u2 and v2; the page is 256 × 128 after the hook.
    EXPECT_FLOAT_EQ(head->u, 2.0f / 256);
    EXPECT_FLOAT_EQ(head->u2, (2.0f + 20) / 256);
    EXPECT_FLOAT_EQ(head->v2, (4.0f + 10) / 128);
    EXPECT_EQ(head->splits, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(head->pads, (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(head->originalWidth, 12);
    EXPECT_EQ(head->offsetX, 1);
    EXPECT_EQ(head->index, -1);
    const AtlasRegion* arm = atlas->regions[1].get();
    EXPECT_FALSE(arm->rotate);
    // The line after arm's split is orig, so a reader that always expects pad there would take 16,
    // 16 for padding. The empty pads below rule that out.
    EXPECT_EQ(arm->splits, (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_TRUE(arm->pads.empty());
    EXPECT_EQ(arm->index, 3);
    // This region is not turned, so its own width counts: (32 + 16) / 256.
    EXPECT_FLOAT_EQ(arm->u2, 48.0f / 256);
    // A lone "t" counts as true; the last region needs no empty line after it.
    const AtlasRegion* leg = atlas->regions[2].get();
    EXPECT_TRUE(leg->rotate);
    EXPECT_EQ(leg->page, extra);
    // The atlas is destroyed here and not at the end of the scope, so that the disposals, one for
    // each page, can be counted.
    atlas.reset();
    EXPECT_EQ(g_disposed, 2);
}

TEST(Atlas, MalformedTextIsRefusedAndWhatWasReadIsDisposed)
{
    PageHooks hooks;
    // In order: a page name alone, a page without a format line, a repeat line without its colon,
    // a region that stops after an xy line of three numbers, and a region without offset and
    // index. Each has named one page by then, which has to be disposed of although no atlas is
    // returned.
    const char* const cases[] = {
        "page.png",
        "page.png\nsize: 4, 4\n",
        "page.png\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat none\n",
        "page.png\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\nr\n  rotate: false\n  xy: 1, 2, 3\n",
        "page.png\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\nr\n  rotate: false\n  xy: 1, 2\n  size: 1, 1\n  orig: 1, 1\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The hooks live through the whole loop, so the count starts again for each text.
        g_disposed = 0;
        EXPECT_FALSE(Read(text));
        EXPECT_EQ(g_disposed, 1);
    }
    // Empty text is no error; it gives an atlas.
    EXPECT_TRUE(Read(""));
}

TEST(Atlas, RegionsAreFoundByNameOrByTheLastPartOfAFolderName)
{
    // The names are leg, parts/leg and one that ends in a slash. The lookup tries the part after
    // the last slash first, so the folder in front of it makes no difference as long as a bare leg
    // exists.
    AtlasPtr atlas = Read("p.png\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n"
                          "leg\n rotate: false\n xy: 0, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: 0\n"
                          "parts/leg\n rotate: false\n xy: 5, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: 0\n"
                          "parts/\n rotate: false\n xy: 9, 0\n size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: 0\n");
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->regions.size(), 3u);
    EXPECT_EQ(Atlas_FindRegion(atlas.get(), "leg"), atlas->regions[0].get());
    // The bare name comes first, so the full folder name never reaches its own region.
    EXPECT_EQ(Atlas_FindRegion(atlas.get(), "parts/leg"), atlas->regions[0].get());
    EXPECT_EQ(Atlas_FindRegion(atlas.get(), "other/leg"), atlas->regions[0].get());
    // Nothing follows the slash here, so the name has to match as a whole.
    EXPECT_EQ(Atlas_FindRegion(atlas.get(), "parts/"), atlas->regions[2].get());
    EXPECT_EQ(Atlas_FindRegion(atlas.get(), "arm"), nullptr);

    // The loader looks regions up in this atlas, so it is destroyed at the end of the test, while
    // the atlas is still there.
    AttachmentLoader* loader = AtlasAttachmentLoader_Create(atlas.get());
    // The region is looked up by the path in the last argument, not by the name m, and follows the
    // same rule as above: parts/leg gives the first region.
    std::unique_ptr<Attachment> mesh = AttachmentLoader_NewAttachment(loader, nullptr, ATTACHMENT_MESH, "m", "parts/leg");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(static_cast<MeshAttachment*>(mesh.get())->rendererObject, atlas->regions[0].get());
    EXPECT_FALSE(AttachmentLoader_NewAttachment(loader, nullptr, ATTACHMENT_REGION, "r", "arm"));
    EXPECT_EQ(loader->errorMessage + loader->errorName, "Region not found: arm");
    // A path attachment shows no image, so a name the atlas lacks is no failure. The success also
    // clears the error left by the call before.
    EXPECT_TRUE(AttachmentLoader_NewAttachment(loader, nullptr, ATTACHMENT_PATH, "p", "anything"));
    EXPECT_FALSE(loader->hasError);
    // The region leg exists, so the refusal can come only from the kind.
    EXPECT_FALSE(AttachmentLoader_NewAttachment(loader, nullptr, static_cast<AttachmentKind>(9), "x", "leg"));
    EXPECT_EQ(loader->errorMessage + loader->errorName, "Unknown attachment type: 9");
    AttachmentLoader_Destroy(loader);
}

}  // namespace QS_FILE_ID
