// Registration of the layer built-ins: one ordered list of names, each row
// (routine and count) found by name in the table of its family.
#include "Function/Function_Layer.h"

#include <cstring>
#include <iterator>

#include "Function/Function_LayerCommon.h"

namespace {
// The order of the built-in function table.
constexpr const char* kOrder[] = {
    "layer_get_id", "layer_get_id_at_depth", "layer_get_depth", "layer_create", "layer_destroy",
    "layer_destroy_instances", "layer_add_instance", "layer_has_instance", "layer_set_visible", "layer_get_visible",
    "layer_exists", "layer_x", "layer_y", "layer_get_x", "layer_get_y", "layer_hspeed", "layer_vspeed",
    "layer_get_hspeed", "layer_get_vspeed", "layer_script_begin", "layer_script_end", "layer_shader",
    "layer_get_script_begin", "layer_get_script_end", "layer_get_shader", "layer_set_target_room",
    "layer_get_target_room", "layer_reset_target_room", "layer_get_all", "layer_get_all_elements", "layer_get_name",
    "layer_depth", "layer_get_element_layer", "layer_get_element_type", "layer_element_move",
    "layer_force_draw_depth", "layer_is_draw_depth_forced", "layer_get_forced_depth", "layer_background_get_id",
    "layer_background_exists", "layer_background_create", "layer_background_destroy", "layer_background_visible",
    "layer_background_change", "layer_background_htiled", "layer_background_vtiled", "layer_background_xscale",
    "layer_background_yscale", "layer_background_blend", "layer_background_alpha", "layer_background_index",
    "layer_background_speed", "layer_background_get_visible", "layer_background_get_sprite",
    "layer_background_get_htiled", "layer_background_get_vtiled", "layer_background_get_xscale",
    "layer_background_get_yscale", "layer_background_get_blend", "layer_background_get_alpha",
    "layer_background_get_index", "layer_background_get_speed", "layer_sprite_get_id", "layer_sprite_exists",
    "layer_sprite_create", "layer_sprite_destroy", "layer_sprite_change", "layer_sprite_index", "layer_sprite_speed",
    "layer_sprite_xscale", "layer_sprite_yscale", "layer_sprite_angle", "layer_sprite_blend", "layer_sprite_alpha",
    "layer_sprite_x", "layer_sprite_y", "layer_sprite_get_sprite", "layer_sprite_get_index", "layer_sprite_get_speed",
    "layer_sprite_get_xscale", "layer_sprite_get_yscale", "layer_sprite_get_angle", "layer_sprite_get_blend",
    "layer_sprite_get_alpha", "layer_sprite_get_x", "layer_sprite_get_y", "instance_activate_layer",
    "instance_deactivate_layer", "layer_tilemap_get_id", "layer_tilemap_exists", "layer_tilemap_create",
    "layer_tilemap_destroy", "tilemap_tileset", "tilemap_x", "tilemap_y", "tilemap_set", "tilemap_set_at_pixel",
    "tilemap_get_tileset", "tilemap_get_tile_width", "tilemap_get_tile_height", "tilemap_get_width",
    "tilemap_get_height", "tilemap_get_x", "tilemap_get_y", "tilemap_get", "tilemap_get_at_pixel",
    "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_y_at_pixel", "tilemap_clear", "draw_tilemap", "draw_tile",
    "tilemap_set_global_mask", "tilemap_get_global_mask", "tilemap_set_mask", "tilemap_get_mask", "tilemap_get_frame",
    "tile_set_empty", "tile_set_index", "tile_set_flip", "tile_set_mirror", "tile_set_rotate", "tile_get_empty",
    "tile_get_index", "tile_get_flip", "tile_get_mirror", "tile_get_rotate", "layer_tile_exists", "layer_tile_create",
    "layer_tile_destroy", "layer_tile_change", "layer_tile_xscale", "layer_tile_yscale", "layer_tile_blend",
    "layer_tile_alpha", "layer_tile_x", "layer_tile_y", "layer_tile_region", "layer_tile_visible",
    "layer_tile_get_sprite", "layer_tile_get_xscale", "layer_tile_get_yscale", "layer_tile_get_blend",
    "layer_tile_get_alpha", "layer_tile_get_x", "layer_tile_get_y", "layer_tile_get_region", "layer_tile_get_visible",
    "layer_instance_get_instance",
};
// Pins the length of the list: adding or removing a name stops the build until this number is
// changed too, so the table cannot grow or shrink unnoticed.
static_assert(sizeof kOrder / sizeof kOrder[0] == 148);

// Goes through the families in the order written and compares names exactly, with case. The first
// match wins, so a name present in two families resolves to the earlier one. The pointer leads
// into the family's own table, not to a copy, and a name found nowhere gives null.
const BuiltinRow* FindRow(const char* name)
{
    for (auto family : {LayerPropertyRoutines, LayerElementRoutines, LayerBackgroundRoutines, LayerSpriteRoutines,
                        TilemapRoutines, TileDataRoutines, LayerTileRoutines}) {
        // The span is only a view of the family's rows, so the address of a row stays good after
        // the loop has ended, as long as the family returns a table that lasts, as the background
        // family does.
        for (const BuiltinRow& row : family()) {
            if (std::strcmp(row.name, name) == 0) return &row;
        }
    }
    return nullptr;
}
}  // namespace

void InitLayerFunctions()
{
    // The rows are gathered in a local array sized from kOrder, so position i in the registered
    // table is the name at position i of the list, whatever the order inside the family tables.
    // For example, rows[38] is layer_background_get_id: FindRow passes the property and element
    // families and finds it as the first background row.
    BuiltinRow rows[std::size(kOrder)];
    // A new built-in needs both an entry in kOrder and a row in its family. A row alone is never
    // registered, and a list entry must have its row because the result of FindRow is copied
    // straight away.
    for (size_t i = 0; i < std::size(kOrder); ++i) rows[i] = *FindRow(kOrder[i]);
    CodeFunction_RegisterTable(rows, 1);
}
