// Background, sprite and single-tile elements through their built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Function/LayerFunctionFixture.h"

namespace QS_FILE_ID {

namespace {

// Tests background, sprite and single-tile elements on one layer of a test room, driven by script
// calls. A create function takes the layer's id and returns an element id, which the setters,
// getters, exists and destroy functions then use. Setters answer -1 even when they succeed, so
// their effect is proved by reading the property back. Getters given a missing element or one of
// another kind return fixed defaults without a message, whereas unknown layers and wrong arguments
// are reported.
struct LayerAssets : LayerFunctions {
    RoomLayer* layer = nullptr;
    // The layer's id as a double, the form in which script numbers are passed.
    double lid = 0;
    void SetUp() override
    {
        LayerFunctions::SetUp();
        layer = Layer_Create(&room, 0, "assets");
        lid = layer->id;
    }
};

// The value read back is listed separately because a setter may convert its input: a background's
// visible set to 0.2 reads back as 0.
struct Field {
    const char* setter;
    double value;
    double readBack;
};

// Each setter against its getter: layer_sprite_x reads back with layer_sprite_get_x,
// a change of sprite with ..._get_sprite.
void ExpectFields(LayerAssets& t, double element, const std::vector<Field>& fields)
{
    for (const Field& f : fields) {
        SCOPED_TRACE(f.setter);
        const std::string setter = f.setter;
        // Splits the name behind its last underscore. For "layer_sprite_x" the cut is 13, which
        // leaves "layer_sprite_" and "x" and gives "layer_sprite_get_x". A property name that
        // itself contains an underscore would be split in the wrong place.
        const size_t cut = setter.rfind('_') + 1;
        const std::string property = setter.substr(cut);
        const std::string getter = setter.substr(0, cut) + "get_" + (property == "change" ? "sprite" : property);
        // The -1 says nothing about success, since a setter aimed at a missing element returns it
        // too. The getter on the next line is the real check.
        EXPECT_EQ(t.Real(f.setter, {element, f.value}), -1.0);
        EXPECT_EQ(t.Real(getter.c_str(), {element}), f.readBack);
    }
}

TEST_F(LayerAssets, BackgroundElements)
{
    const double e = Real("layer_background_create", {lid, 7});
    // The values of a new background. They differ from the defaults for a missing element further
    // down: alpha is 1 here and 0 there, speed 1 here and 0 there.
    const struct {
        const char* getter;
        double fresh;
    } initial[] = {
        {"layer_background_get_visible", 1}, {"layer_background_get_sprite", 7}, {"layer_background_get_htiled", 0},
        {"layer_background_get_vtiled", 0},  {"layer_background_get_xscale", 1}, {"layer_background_get_yscale", 1},
        {"layer_background_get_blend", -1},  {"layer_background_get_alpha", 1},  {"layer_background_get_index", 0},
        {"layer_background_get_speed", 1},
    };
    for (const auto& i : initial) EXPECT_EQ(Real(i.getter, {e}), i.fresh) << i.getter;
    // Nothing is clamped: an alpha of 3, a negative scale and a negative speed come back as given.
    // The frame index also keeps its fraction.
    ExpectFields(*this, e,
                 {{"layer_background_visible", 0.2, 0},  // not above 0.5: hidden
                  {"layer_background_change", 3, 3},
                  {"layer_background_htiled", 1, 1},
                  {"layer_background_vtiled", 1, 1},
                  {"layer_background_xscale", -2, -2},
                  {"layer_background_yscale", 0.5, 0.5},
                  {"layer_background_blend", 0xFFFFFF, 16777215},
                  {"layer_background_alpha", 3, 3},
                  {"layer_background_index", 2.5, 2.5},
                  {"layer_background_speed", -1, -1}});
    EXPECT_EQ(Real("layer_background_exists", {lid, e}), 1.0);
    // The layer must exist as well as the element, so an unknown layer gives 0 for a valid
    // element.
    EXPECT_EQ(Real("layer_background_exists", {999, e}), 0.0);

    // Missing elements and elements of other kinds: the defaults, silently.
    const double sprite = Real("layer_sprite_create", {lid, 0, 0, 0});
    // Runs the same checks on a sprite element and on an id that no element has; the background
    // functions treat both alike.
    for (double other : {sprite, 9999.0}) {
        for (const auto& [getter, value] : std::vector<std::pair<const char*, double>>{
                 {"layer_background_get_visible", 1}, {"layer_background_get_sprite", -1},
                 {"layer_background_get_htiled", 0}, {"layer_background_get_xscale", 1},
                 {"layer_background_get_blend", 0}, {"layer_background_get_alpha", 0},
                 {"layer_background_get_index", -1}, {"layer_background_get_speed", 0}})
            EXPECT_EQ(Real(getter, {other}), value) << getter;
        EXPECT_EQ(Real("layer_background_xscale", {other, 9}), -1.0);
    }
    // The background setter was aimed at this sprite, so the test makes sure that it is still
    // there as a sprite.
    EXPECT_EQ(Layer_FindElement(&room, static_cast<int32_t>(sprite), nullptr)->kind, LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(Real("layer_background_exists", {lid, sprite}), 0.0);
    EXPECT_EQ(Log(), "");

    // Creating on an unknown layer does leave a message, unlike reading or setting a missing
    // element.
    EXPECT_EQ(Real("layer_background_create", {999, 0}), -1.0);
    EXPECT_EQ(Log(), "layer_background_create() - could not find specified layer in current room\n");
    ForgetErrors();
    EXPECT_EQ(Real("layer_background_get_alpha", {}), -1.0);
    EXPECT_EQ(LastReport(), "layer_background_get_alpha() - wrong number of arguments");
}

TEST_F(LayerAssets, BackgroundIdIsTheElementNamedLikeItsLayer)
{
    Real("layer_background_create", {lid, 0});
    // The layer already holds a background, but an element without a name cannot match the layer's
    // name.
    EXPECT_EQ(Real("layer_background_get_id", {lid}), -1.0);  // made by code: no name
    // The create built-in gives no name, so this element is built by hand and named before it is
    // added. Its id is read only after the adding.
    LayerElement_Background* named = Layer_NewBackgroundElement();
    named->name = layer->name;
    Layer_AddElement(&room, layer, named, true);
    // The layer is given by name instead of id, and "ASSETS" finds "assets", so case is ignored.
    EXPECT_EQ(Call("layer_background_get_id", {Text("ASSETS")}).real, named->id);
}

TEST_F(LayerAssets, DestroyingTheLastElementOfADynamicLayerRemovesIt)
{
    RoomLayer* dynamic = Layer_CreateDynamic(&room, 70);
    // The id is copied now because the layer is removed during the test, after which the pointer
    // must not be used.
    const int32_t dynamicId = dynamic->id;
    const double a = Real("layer_background_create", {1.0 * dynamicId, 0});
    const double b = Real("layer_sprite_create", {1.0 * dynamicId, 0, 0, 0});
    const double c = Real("layer_tile_create", {lid, 0, 0, 0, 0, 0, 1, 1});
    // The tile function removes a sprite here. The dynamic layer stays because the background is
    // still on it.
    EXPECT_EQ(Real("layer_tile_destroy", {b}), -1.0);  // any kind goes
    EXPECT_NE(Layer_FindByID(&room, dynamicId), nullptr);
    // This was the last element, so the dynamic layer goes with it.
    EXPECT_EQ(Real("layer_background_destroy", {a}), -1.0);
    EXPECT_EQ(Layer_FindByID(&room, dynamicId), nullptr);
    EXPECT_EQ(Real("layer_sprite_destroy", {c}), -1.0);
    EXPECT_EQ(Layer_FindByID(&room, layer->id), layer);  // a layer made by code stays
    EXPECT_EQ(layer->count, 0);
    // The element is already gone, and destroying it again still answers -1.
    EXPECT_EQ(Real("layer_tilemap_destroy", {c}), -1.0);
}

TEST_F(LayerAssets, SpriteElements)
{
    // After the layer come x, y and the sprite index, so the sprite is 4 at (10, 20).
    const double e = Real("layer_sprite_create", {lid, 10, 20, 4});
    EXPECT_EQ(Real("layer_sprite_get_sprite", {e}), 4.0);
    EXPECT_EQ(Real("layer_sprite_get_x", {e}), 10.0);
    EXPECT_EQ(Real("layer_sprite_get_y", {e}), 20.0);
    // The same 32 bits as the -1 of a new background, read as an unsigned number: 2^32 - 1.
    EXPECT_EQ(Real("layer_sprite_get_blend", {e}), 4294967295.0);
    EXPECT_EQ(Real("layer_sprite_get_speed", {e}), 1.0);
    ExpectFields(*this, e,
                 {{"layer_sprite_change", 2, 2},
                  {"layer_sprite_index", 1.5, 1.5},
                  {"layer_sprite_speed", 0.25, 0.25},
                  {"layer_sprite_xscale", 2, 2},
                  {"layer_sprite_yscale", -1, -1},
                  {"layer_sprite_angle", 45, 45},
                  {"layer_sprite_blend", 255, 255},
                  {"layer_sprite_alpha", 0.5, 0.5},
                  {"layer_sprite_x", -8, -8},
                  {"layer_sprite_y", 3, 3}});
    EXPECT_EQ(Real("layer_sprite_exists", {lid, e}), 1.0);
    // A scale falls back to 1, an index to -1 and alpha to 0. The layer_background getters use the
    // same three values.
    EXPECT_EQ(Real("layer_sprite_get_xscale", {9999}), 1.0);
    EXPECT_EQ(Real("layer_sprite_get_index", {9999}), -1.0);
    EXPECT_EQ(Real("layer_sprite_get_alpha", {9999}), 0.0);
    const double background = Real("layer_background_create", {lid, 0});
    // A background has no angle to set. The call changes nothing and reports nothing, and the
    // getter gives its default of 0.
    EXPECT_EQ(Real("layer_sprite_angle", {background, 90}), -1.0);
    EXPECT_EQ(Real("layer_sprite_get_angle", {background}), 0.0);
    EXPECT_EQ(Real("layer_sprite_exists", {lid, background}), 0.0);

    LayerElement_Sprite* tree = Layer_NewSpriteElement();
    tree->name = "Tree";
    Layer_AddElement(&room, layer, tree, true);
    // Element names are matched without regard to case, within the given layer only: the same name
    // on an unknown layer gives -1.
    EXPECT_EQ(Call("layer_sprite_get_id", {R(lid), Text("tree")}).real, tree->id);
    EXPECT_EQ(Call("layer_sprite_get_id", {R(999), Text("tree")}).real, -1.0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real("layer_sprite_create", {999, 0, 0, 0}), -1.0);
    EXPECT_EQ(Log(), "layer_sprite_create() - could not find specified layer in current room\n");
}

TEST_F(LayerAssets, SingleTileElements)
{
    // The arguments after the layer are x, y, sprite, then the left, top, width and height of the
    // region. The region getter returns the last four as an array.
    const double e = Real("layer_tile_create", {lid, 5, 6, 2, 16, 32, 8, 8});
    EXPECT_EQ(Row(Call("layer_tile_get_region", {R(e)})), (std::vector<double>{16, 32, 8, 8}));
    EXPECT_EQ(Real("layer_tile_get_blend", {e}), 4294967295.0);
    EXPECT_EQ(Real("layer_tile_get_visible", {e}), 1.0);
    EXPECT_EQ(Real("layer_tile_get_sprite", {e}), 2.0);
    // Visibility is judged differently from a background's: there 0.2 hides the element, here it
    // shows it.
    ExpectFields(*this, e,
                 {{"layer_tile_visible", 0, 0},
                  {"layer_tile_visible", 0.2, 1},  // any non-zero value shows it
                  {"layer_tile_change", 9, 9},
                  {"layer_tile_xscale", 2, 2},
                  {"layer_tile_yscale", 3, 3},
                  {"layer_tile_blend", 255, 255},
                  {"layer_tile_alpha", 0.25, 0.25},
                  {"layer_tile_x", 1, 1},
                  {"layer_tile_y", -1, -1}});
    EXPECT_EQ(Real("layer_tile_region", {e, 1, 2, 3, 4}), -1.0);
    EXPECT_EQ(Row(Call("layer_tile_get_region", {R(e)})), (std::vector<double>{1, 2, 3, 4}));

    const double sprite = Real("layer_sprite_create", {lid, 0, 0, 0});
    // With one argument the kind is not checked, so a sprite counts. With a layer in front, only a
    // tile on that layer does.
    EXPECT_EQ(Real("layer_tile_exists", {sprite}), 1.0);  // one argument: any element
    EXPECT_EQ(Real("layer_tile_exists", {lid, sprite}), 0.0);
    EXPECT_EQ(Real("layer_tile_exists", {lid, e}), 1.0);
    EXPECT_EQ(Real("layer_tile_get_xscale", {sprite}), 1.0);
    EXPECT_EQ(Real("layer_tile_get_sprite", {sprite}), -1.0);
    // For a wrong kind, the region getter returns the plain number -1 instead of an array, so a
    // caller has to tell the two apart.
    EXPECT_EQ(Real("layer_tile_get_region", {sprite}), -1.0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Real("layer_tile_create", {999, 0, 0, 0, 0, 0, 1, 1}), -1.0);
    EXPECT_EQ(Log(), "layer_tile_create() - could not find specified layer in current room\n");

    // The message texts are compared in full, including the quotation marks that some of them put
    // round the function name.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } counts[] = {
        {"layer_tile_exists", {lid, e, 1}, "layer_tile_exists() - takes one or two parameters"},
        {"layer_tile_x", {e}, "\"layer_tile_x\"() - wrong number of arguments"},
        {"layer_tile_get_visible", {}, "\"layer_tile_get_visible\"() - wrong number of arguments"},
        {"layer_tile_region", {e}, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_create", {lid}, "layer_tile_create() - wrong number of arguments"},
    };
    for (const auto& c : counts) {
        ForgetErrors();
        std::vector<ScriptValue> args;
        for (double v : c.args) args.push_back(R(v));
        const ScriptValue result = Call(c.name, args);
        // A wrong argument count gives 0 from the exists function, where 0 means "no", and -1 from
        // the others.
        EXPECT_EQ(result.real, std::string(c.name) == "layer_tile_exists" ? 0.0 : -1.0) << c.name;
        EXPECT_EQ(LastReport(), c.message);
    }
}

TEST_F(LayerAssets, WrongArgumentKindsAreReportedByTheGetters)
{
    const double background = Real("layer_background_create", {lid, 0});
    const double sprite = Real("layer_sprite_create", {lid, 0, 0, 0});
    const double tile = Real("layer_tile_create", {lid, 0, 0, 0, 0, 0, 1, 1});
    const double map = Real("layer_tilemap_create", {lid, 0, 0, 0, 1, 1});
    // Each row sends one bad value to a valid element, so the message can only come from reading
    // the argument. Colour and index arguments are tried with undefined, float arguments with a
    // string.
    const struct {
        const char* name;
        double element;
        bool text;  // a string where a number is read as a float, else undefined
        const char* message;
    } cases[] = {
        {"layer_background_change", background, false, "layer_background_change argument 2 incorrect type"},
        {"layer_background_alpha", background, true, "layer_background_alpha argument 2 incorrect type"},
        {"layer_sprite_x", sprite, true, "layer_sprite_x argument 2 incorrect type"},
        {"layer_sprite_blend", sprite, false, "layer_sprite_blend argument 2 incorrect type"},
        {"layer_tile_alpha", tile, true, "layer_tile_alpha argument 2 incorrect type"},
        {"tilemap_x", map, true, "tilemap_x argument 2 incorrect type"},
        {"tilemap_clear", map, false, "tilemap_clear argument 2 incorrect type"},
        {"tile_get_index", 0, false, "tile_get_index argument 1 incorrect type"},
    };
    for (const auto& c : cases) {
        ForgetErrors();
        ScriptValue bad = c.text ? Text("x") : ScriptValue_Undefined();
        // The names are compared as std::string because == on two character pointers would compare
        // addresses. tile_get_index takes the bad value as its first argument, the other functions
        // take an element before it.
        if (std::string(c.name) == "tile_get_index")
            Call(c.name, {bad});
        else
            Call(c.name, {R(c.element), bad});
        EXPECT_NE(LastReport().find(c.message), std::string::npos) << c.name << ": " << LastReport();
    }
}

TEST_F(LayerAssets, TileBlendIsReadAsAFloat)
{
    const double e = Real("layer_tile_create", {lid, 0, 0, 0, 0, 0, 1, 1});
    // A float has 24 bits of precision, so 16777217 lies between two floats and becomes 16777216.
    // The blend takes this route even though it is a whole number.
    Real("layer_tile_blend", {e, 16777217});  // 2^24 + 1 has no float: it rounds down
    EXPECT_EQ(Real("layer_tile_get_blend", {e}), 16777216.0);
    Real("layer_tile_blend", {e, 1e30});  // far out of range: a defined value, no fault
    // NaN is not equal to zero, so under the rule that any non-zero value shows the tile it counts
    // as visible.
    Real("layer_tile_visible", {e, NAN});
    EXPECT_EQ(Real("layer_tile_get_visible", {e}), 1.0);
}

}  // namespace

}  // namespace QS_FILE_ID
