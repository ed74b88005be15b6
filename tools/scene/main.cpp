// Writes the sprite scene that the runner is measured with beside a peer
// engine's (bench/sprite_scene_side_by_side.py): N instances of one object
// drawn by the default draw from one SZ x SZ sprite at 1280 x 720, each
// moving one pixel right a step (wrapping at 1248); a controller ends the
// game in the step after the FRAMES-th frame was drawn. With "still" the
// object has no events: its instances stay where the room places them.
//   quillstep_scene_gen <out.win> <N> <SZ> <FRAMES> [still]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/DemoArt.h"
#include "demo/TexturePage.h"
#include "gamedata/FormWriter.h"
#include "gamedata/NamedCode.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int32_t kFirstInstanceId = 100001;
constexpr uint32_t kLayerRoomFormat = 2u << 16;  // the room carries a layer list

std::vector<uint8_t> BuildScene(int n, int size, int frames, bool still)
{
    // The peer's image: red rises with x, green with y, blue one half.
    demo::Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.Set(x, y, uint32_t(x * 255 / (size - 1)) << 24 | uint32_t(y * 255 / (size - 1)) << 16 | 0x80FFu);
    demo::TexturePage page;
    if (!demo::PackPage({&image}, size < 64 ? 64 : size, &page)) return {};
    gamedata::Texture texture;
    texture.image = demo::EncodePNG(page.page);
    if (texture.image.empty()) return {};

    gamedata::NamedCode code;
    // x = (x + 1) mod 1248
    code.Add("gml_Object_obj_sprite_Step_0",
             {"push.v self.@x", "pushi 1", "add.i.v", "pushi 1248", "mod.i.v", "pop.v.v self.@x"});
    code.Add("gml_Object_obj_control_Create_0", {"pushi 0", "pop.v.i self.@frames"});
    // frames += 1; if (frames > FRAMES) game_end()
    code.Add("gml_Object_obj_control_Step_0",
             {"push.v self.@frames", "pushi 1", "add.i.v", "dup.v 0", "pop.v.v self.@frames",
              "push.i " + std::to_string(frames), "set.i.v gt", "bf done", "call.i @game_end 0", "popz.v", "done:"});
    if (!code.error.empty()) {
        std::fprintf(stderr, "%s\n", code.error.c_str());
        return {};
    }
    // x is built in; frames is the controller's own variable 0.
    for (gamedata::Variable& v : code.variables) {
        v.kind = v.name == "frames" ? -1 : -6;
        v.slot = v.name == "frames" ? 0 : -6;
    }

    gamedata::FormWriter w;
    gamedata::GeneralHeader h;
    h.gameName = "Scene";
    h.windowWidth = kWidth;
    h.windowHeight = kHeight;
    h.roomOrder = {0};
    h.gameSpeed = 1000.0f;  // never waits for the next frame
    w.Gen8(h);
    w.Optn(gamedata::Options{});
    gamedata::SpriteEntry sprite;
    sprite.name = "spr_square";
    sprite.width = sprite.height = size;
    sprite.bboxMode = 1;
    sprite.bboxRight = sprite.bboxBottom = size - 1;
    sprite.frames = {0u};
    w.Sprt({sprite});
    w.Code(code.entries);
    w.Vari({0, 1, 0}, code.variables);
    w.Func(code.functions, {});
    gamedata::ObjectEntry mover;
    mover.name = "obj_sprite";
    mover.sprite = 0;
    if (!still) mover.events[3] = {{0, 0}};
    gamedata::ObjectEntry control;
    control.name = "obj_control";
    control.events[0] = {{0, 1}};
    control.events[3] = {{0, 2}};
    w.Objt({mover, control});

    gamedata::RoomEntry room;
    room.name = "room_scene";
    room.width = kWidth;
    room.height = kHeight;
    room.speed = 1000;
    room.flags = kLayerRoomFormat;
    gamedata::RoomLayerEntry layer;
    layer.name = "Instances";
    layer.id = 1;
    uint32_t random = 1;
    auto next = [&random](uint32_t range) {
        random = random * 1103515245u + 12345u;
        return static_cast<int32_t>((random >> 8) % range);
    };
    for (int i = 0; i <= n; ++i) {
        gamedata::RoomInstanceEntry instance;
        instance.id = kFirstInstanceId + i;
        instance.objectIndex = i == n ? 1 : 0;
        if (i < n) {
            instance.x = next(1249);
            instance.y = next(689);
        }
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    w.Room({room});
    gamedata::TexturePageEntry entry;
    entry.x = static_cast<uint16_t>(page.placements[0].x);
    entry.y = static_cast<uint16_t>(page.placements[0].y);
    entry.width = entry.cropWidth = entry.fullWidth = static_cast<uint16_t>(size);
    entry.height = entry.cropHeight = entry.fullHeight = static_cast<uint16_t>(size);
    w.Tpag({entry});
    w.Txtr({texture});
    w.Strg();
    return w.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool still = argc == 6 && std::string(argv[5]) == "still";
    if (argc != 5 && !still) {
        std::fprintf(stderr, "usage: %s <out.win> <N> <SZ> <FRAMES> [still]\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[2]), size = std::atoi(argv[3]), frames = std::atoi(argv[4]);
    // FRAMES 0: a game that ends in its first step, before drawing anything.
    if (n < 0 || size < 2 || size > 2048 || frames < 0) {
        std::fprintf(stderr, "%s: N >= 0, 2 <= SZ <= 2048 and FRAMES >= 0\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = BuildScene(n, size, frames, still);
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: the scene could not be built\n", argv[0]);
        return 1;
    }
    gamedata::WriteFile(argv[1], bytes);
    return 0;
}
