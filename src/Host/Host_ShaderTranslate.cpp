// Bytecode goes to SPIR-V through vkd3d-shader (constant buffers, textures and
// samplers given bindings equal to their registers, so they can be found
// again), then to GLSL 3.30 through SPIRV-Cross with texture and sampler
// pairs combined. Interface variables are renamed after their locations, so
// a vertex program's outputs meet the pixel program's inputs by name (GLSL
// 3.30 has no locations for them), and after their registers, so the device
// binds blocks and textures by slot.
#include "Host/Host_ShaderTranslate.h"

#include <cstdio>
#include <cstring>

#include <spirv_cross_c.h>
#include <vkd3d_shader.h>

#include "Host/Host_OnUse.h"

namespace {
// Both translators are loaded by the first game shader translated: most
// games bring none.
struct Vkd3dCalls {
    // Each pointer takes its type from the library's own header through decltype, so a call with
    // wrong arguments still fails to compile although the address is only looked up at run time.
    decltype(&vkd3d_shader_scan) scan;
    decltype(&vkd3d_shader_compile) compile;
    decltype(&vkd3d_shader_free_messages) free_messages;
    decltype(&vkd3d_shader_free_scan_descriptor_info) free_scan_descriptor_info;
    decltype(&vkd3d_shader_free_shader_code) free_shader_code;
};
struct SpvcCalls {
    decltype(&spvc_context_create) context_create;
    decltype(&spvc_context_destroy) context_destroy;
    decltype(&spvc_context_set_error_callback) context_set_error_callback;
    decltype(&spvc_context_parse_spirv) context_parse_spirv;
    decltype(&spvc_context_create_compiler) context_create_compiler;
    decltype(&spvc_compiler_create_compiler_options) compiler_create_compiler_options;
    decltype(&spvc_compiler_options_set_uint) compiler_options_set_uint;
    decltype(&spvc_compiler_options_set_bool) compiler_options_set_bool;
    decltype(&spvc_compiler_install_compiler_options) compiler_install_compiler_options;
    decltype(&spvc_compiler_build_combined_image_samplers) compiler_build_combined_image_samplers;
    decltype(&spvc_compiler_get_combined_image_samplers) compiler_get_combined_image_samplers;
    decltype(&spvc_compiler_get_decoration) compiler_get_decoration;
    decltype(&spvc_compiler_set_name) compiler_set_name;
    decltype(&spvc_compiler_create_shader_resources) compiler_create_shader_resources;
    decltype(&spvc_resources_get_resource_list_for_type) resources_get_resource_list_for_type;
    decltype(&spvc_compiler_compile) compiler_compile;
};
// Filled by StartTranslators; until it has returned true these pointers must not be called.
// ToSpirV and ToGlsl rely on HostShader_Translate having checked that.
Vkd3dCalls s_vkd3d;
SpvcCalls s_spvc;
HostOnUse s_vkd3dLibrary("libvkd3d-shader.so.1", "shader bytecode translator");
HostOnUse s_spvcLibrary("libspirv-cross-c-shared.so.0", "shader text translator");

// The prefix and the member name are joined as adjacent string literals, so (s_vkd3d,
// vkd3d_shader_, scan) looks up "vkd3d_shader_scan" and stores it in s_vkd3d.scan. A member must
// therefore be spelled as the library's function without its prefix.
#define QS_FIND(table, prefix, call) library.Find(table.call, #prefix #call)
// True only when both libraries gave every function listed. A member added to either table needs
// its line here too, or it stays null. The second library is not asked for when the first fails.
bool StartTranslators()
{
    const bool vkd3d = s_vkd3dLibrary.Load([](HostOnUse& library) {
        return QS_FIND(s_vkd3d, vkd3d_shader_, scan) &&
               QS_FIND(s_vkd3d, vkd3d_shader_, compile) &&
               QS_FIND(s_vkd3d, vkd3d_shader_, free_messages) &&
               QS_FIND(s_vkd3d, vkd3d_shader_, free_scan_descriptor_info) &&
               QS_FIND(s_vkd3d, vkd3d_shader_, free_shader_code);
    });
    return vkd3d && s_spvcLibrary.Load([](HostOnUse& library) {
        return QS_FIND(s_spvc, spvc_, context_create) &&
               QS_FIND(s_spvc, spvc_, context_destroy) &&
               QS_FIND(s_spvc, spvc_, context_set_error_callback) &&
               QS_FIND(s_spvc, spvc_, context_parse_spirv) &&
               QS_FIND(s_spvc, spvc_, context_create_compiler) &&
               QS_FIND(s_spvc, spvc_, compiler_create_compiler_options) &&
               QS_FIND(s_spvc, spvc_, compiler_options_set_uint) &&
               QS_FIND(s_spvc, spvc_, compiler_options_set_bool) &&
               QS_FIND(s_spvc, spvc_, compiler_install_compiler_options) &&
               QS_FIND(s_spvc, spvc_, compiler_build_combined_image_samplers) &&
               QS_FIND(s_spvc, spvc_, compiler_get_combined_image_samplers) &&
               QS_FIND(s_spvc, spvc_, compiler_get_decoration) &&
               QS_FIND(s_spvc, spvc_, compiler_set_name) &&
               QS_FIND(s_spvc, spvc_, compiler_create_shader_resources) &&
               QS_FIND(s_spvc, spvc_, resources_get_resource_list_for_type) &&
               QS_FIND(s_spvc, spvc_, compiler_compile);
    });
}
#undef QS_FIND

// Constant buffers, textures and samplers each count their registers from 0 but share the binding
// numbers of one descriptor set. With these bases b3 stays 3, t3 becomes 19 and s3 becomes 35, so
// registers 0 to 15 of each kind do not meet.
constexpr unsigned kTextureBindingBase = 16;
constexpr unsigned kSamplerBindingBase = 32;

// Reads four bytes as a little-endian number at any alignment. The top byte is cast before its
// shift because a value of 128 or more would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The input signature: semantic name and index of each input register.
struct SignatureEntry { std::string semantic; uint32_t semanticIndex, reg; };

// Walks the container's chunk table to the first ISGN chunk and appends its entries to out. A
// container without that chunk, or with one too short for its own header, still succeeds and
// leaves out empty; false comes with error set.
bool ReadInputSignature(const uint8_t* code, uint32_t size, std::vector<SignatureEntry>* out, std::string* error)
{
    // The fixed header takes 32 bytes, with the chunk count in its last four. Having at least that
    // many also keeps the subtractions from size below from wrapping around.
    if (size < 32 || std::memcmp(code, "DXBC", 4) != 0) {
        *error = "not a compiled shader container";
        return false;
    }
    const uint32_t chunkCount = U32(code + 28);
    // Dividing the room left instead of multiplying the count avoids overflow: a container of 44
    // bytes has room for (44 - 32) / 4 = 3 offsets.
    if (chunkCount > (size - 32) / 4) {
        *error = "chunk count exceeds the container";
        return false;
    }
    for (uint32_t i = 0; i < chunkCount; ++i) {
        const uint32_t at = U32(code + 32 + 4 * i);
        // Eight bytes must remain for the chunk's tag and length, which are read next.
        if (at > size - 8) {
            *error = "chunk offset outside the container";
            return false;
        }
        // The length counts only the data after the tag and length, hence the further 8 taken off
        // the room that remains.
        const uint32_t length = U32(code + at + 4);
        if (length > size - at - 8) {
            *error = "chunk length exceeds the container";
            return false;
        }
        if (std::memcmp(code + at, "ISGN", 4) != 0) continue;
        const uint8_t* chunk = code + at + 8;
        if (length < 8) break;
        // Offsets inside the signature count from the start of the chunk's data, not of the
        // container. Each entry is 24 bytes, and bounding count by division keeps 24 * k from
        // overflowing in the loop.
        const uint32_t count = U32(chunk), first = U32(chunk + 4);
        if (first > length || count > (length - first) / 24) {
            *error = "input signature exceeds its chunk";
            return false;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* e = chunk + first + 24 * k;
            const uint32_t name = U32(e);
            // The name is copied as a C string below, so its terminating zero has to lie within
            // the chunk as well as its first character.
            if (name >= length || !std::memchr(chunk + name, 0, length - name)) {
                *error = "input signature name outside its chunk";
                return false;
            }
            out->push_back({reinterpret_cast<const char*>(chunk + name), U32(e + 4), U32(e + 16)});
        }
        return true;
    }
    return true;
}

// Error callback for SPIRV-Cross, with the translation's error string as userdata. The first
// message is kept and later ones are dropped.
void CollectError(void* userdata, const char* text)
{
    auto* error = static_cast<std::string*>(userdata);
    if (error->empty()) *error = text;
}

// Longer results are cut to 31 characters. The longest prefix used here, "qs_VertexBlock", has 14,
// which leaves room for the ten digits of the largest 32-bit number.
std::string Named(const char* prefix, unsigned n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%u", prefix, n);
    return text;
}

// Works in two passes: a scan lists the registers the program declares, then the compile is given
// a binding for each of them. On success the caller owns spirv and has to release it with
// free_shader_code.
bool ToSpirV(const uint8_t* bytecode, uint32_t size, vkd3d_shader_code* spirv, std::string* error)
{
    vkd3d_shader_compile_info info{};
    info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    info.source = {bytecode, size};
    info.source_type = VKD3D_SHADER_SOURCE_DXBC_TPF;
    info.target_type = VKD3D_SHADER_TARGET_SPIRV_BINARY;
    info.log_level = VKD3D_SHADER_LOG_ERROR;

    vkd3d_shader_scan_descriptor_info scan{};
    scan.type = VKD3D_SHADER_STRUCTURE_TYPE_SCAN_DESCRIPTOR_INFO;
    // Results are asked for by chaining structures on next: the scan fills this one, and the
    // compile later gets the interface description in its place.
    info.next = &scan;
    char* messages = nullptr;
    if (s_vkd3d.scan(&info, &messages) < 0) {
        *error = messages && *messages ? messages : "the bytecode could not be read";
        s_vkd3d.free_messages(messages);
        return false;
    }
    s_vkd3d.free_messages(messages);
    messages = nullptr;

    std::vector<vkd3d_shader_resource_binding> bindings;
    for (unsigned i = 0; i < scan.descriptor_count; ++i) {
        const vkd3d_shader_descriptor_info& d = scan.descriptors[i];
        vkd3d_shader_resource_binding b{};
        b.type = d.type;
        b.register_space = d.register_space;
        b.register_index = d.register_index;
        b.shader_visibility = VKD3D_SHADER_VISIBILITY_ALL;
        // Descriptor set 0, the register as the binding number, one descriptor. Textures and
        // samplers have their base added below.
        b.binding = {0, d.register_index, 1};
        if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_SRV) {
            // The flag has to tell buffer resources from images, since both come as shader
            // resource views.
            b.flags = d.resource_type == VKD3D_SHADER_RESOURCE_BUFFER ? VKD3D_SHADER_BINDING_FLAG_BUFFER
                                                                       : VKD3D_SHADER_BINDING_FLAG_IMAGE;
            b.binding.binding += kTextureBindingBase;
        } else if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_SAMPLER) {
            b.flags = VKD3D_SHADER_BINDING_FLAG_IMAGE;
            b.binding.binding += kSamplerBindingBase;
        } else if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_CBV) {
            b.flags = VKD3D_SHADER_BINDING_FLAG_BUFFER;
        } else {
            *error = "unordered access views are not supported";
            // The scan's descriptor list belongs to the library, so this early return releases it
            // just as the normal path does after the loop.
            s_vkd3d.free_scan_descriptor_info(&scan);
            return false;
        }
        bindings.push_back(b);
    }
    s_vkd3d.free_scan_descriptor_info(&scan);

    vkd3d_shader_interface_info interface{};
    interface.type = VKD3D_SHADER_STRUCTURE_TYPE_INTERFACE_INFO;
    // Only a pointer to the bindings is passed, so the vector must stay alive and unchanged until
    // the compile returns.
    interface.bindings = bindings.data();
    interface.binding_count = static_cast<unsigned>(bindings.size());
    info.next = &interface;
    const int result = s_vkd3d.compile(&info, spirv, &messages);
    if (result < 0) *error = messages && *messages ? messages : "the bytecode could not be translated";
    s_vkd3d.free_messages(messages);
    return result >= 0;
}

// Runs the program as qs_main so the position can be mirrored afterwards,
// as the device asks of every vertex stage (HGPU_CreateShader).
bool WrapVertexMain(std::string* glsl)
{
    // The search text is 12 characters with its leading newline, the same count the replace takes
    // out. If the generated text ever spelled its entry point differently, this would return false
    // and the translation would fail.
    const size_t at = glsl->find("\nvoid main()");
    if (at == std::string::npos) return false;
    // The new main runs the program first and then adjusts its position. Under QS_FLIP_CLIP, y is
    // negated and depth goes from the range 0..w to GL's -w..w: with w = 1, z = 0 becomes -1, 0.5
    // becomes 0 and 1 stays 1. The test is left in the text, so whoever compiles the GLSL decides
    // by defining the name.
    glsl->replace(at, 12, "\nvoid qs_main()");
    *glsl += "\nvoid main()\n{\n    qs_main();\n#ifdef QS_FLIP_CLIP\n    gl_Position.y = -gl_Position.y;\n"
             "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n#endif\n}\n";
    return true;
}

// Parses the SPIR-V, pairs textures with samplers, renames what the device must find, and only
// then generates the text, since names set after the compile would not appear in it. Names and
// slots are recorded in out along the way, so they may be partly filled when it returns false.
bool ToGlsl(const uint32_t* words, size_t count, bool vertex, const std::vector<SignatureEntry>& signature,
            HostShaderTranslation* out)
{
    spvc_context context = nullptr;
    if (s_spvc.context_create(&context) != SPVC_SUCCESS) {
        out->error = "the translator could not start";
        return false;
    }
    // Set before the parse, so that a message from any later step lands in out->error.
    s_spvc.context_set_error_callback(context, CollectError, &out->error);
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    bool ok = s_spvc.context_parse_spirv(context, words, count, &ir) == SPVC_SUCCESS &&
              s_spvc.context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                           &compiler) == SPVC_SUCCESS &&
              s_spvc.compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS;
    if (ok) {
        s_spvc.compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
        s_spvc.compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        // Without this extension no binding numbers are written into the text, so the names
        // recorded in out are the device's way to the slots.
        s_spvc.compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
        // Combined samplers have to be built before they can be listed, as GLSL 3.30 has no
        // separate texture and sampler objects.
        ok = s_spvc.compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS &&
             s_spvc.compiler_build_combined_image_samplers(compiler) == SPVC_SUCCESS;
    }
    const char* stagePrefix = vertex ? "qs_v" : "qs_p";
    if (ok) {
        const spvc_combined_image_sampler* pairs = nullptr;
        size_t pairCount = 0;
        s_spvc.compiler_get_combined_image_samplers(compiler, &pairs, &pairCount);
        for (size_t i = 0; i < pairCount; ++i) {
            // The slot comes from the sampler of the pair, not the texture: a sampler binding of
            // 34 gives slot 2, and the first pair of a vertex program is named "qs_vtex0_s2". The
            // running index keeps names distinct where two pairs use one sampler.
            const unsigned slot = s_spvc.compiler_get_decoration(compiler, pairs[i].sampler_id, SpvDecorationBinding) -
                                  kSamplerBindingBase;
            const std::string name = Named(vertex ? "qs_vtex" : "qs_ptex", static_cast<unsigned>(i)) + "_" +
                                     Named("s", slot);
            s_spvc.compiler_set_name(compiler, pairs[i].combined_id, name.c_str());
            out->textures.push_back({name, static_cast<int>(slot)});
        }
        spvc_resources resources = nullptr;
        ok = s_spvc.compiler_create_shader_resources(compiler, &resources) == SPVC_SUCCESS;
        const spvc_reflected_resource* list = nullptr;
        size_t n = 0;
        if (ok && s_spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n) ==
                      SPVC_SUCCESS) {
            for (size_t i = 0; i < n; ++i) {
                const unsigned slot = s_spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
                // The stage is part of the name because GL links uniform blocks of the same name
                // in both stages as one block, and would demand that their contents match.
                const std::string block = Named(vertex ? "qs_VertexBlock" : "qs_PixelBlock", slot);
                // In GLSL the block's name comes from its type and the instance name from the
                // variable, so both are set. The block name is the one recorded for the device.
                s_spvc.compiler_set_name(compiler, list[i].base_type_id, block.c_str());
                s_spvc.compiler_set_name(compiler, list[i].id, Named(stagePrefix, slot).append("_cb").c_str());
                out->constantBuffers.push_back({block, static_cast<int>(slot)});
            }
        }
        if (ok && s_spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &n) ==
                      SPVC_SUCCESS) {
            for (size_t i = 0; i < n; ++i) {
                const unsigned location = s_spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation);
                // Pixel inputs get the name that vertex outputs get below, so location 2 is
                // "qs_varying2" on both sides. Vertex inputs are named "qs_in" instead, which
                // keeps them apart from the outputs of the same program.
                const std::string name = Named(vertex ? "qs_in" : "qs_varying", location);
                s_spvc.compiler_set_name(compiler, list[i].id, name.c_str());
                if (!vertex) continue;
                // Locations are matched to signature registers to recover the semantic. Several
                // entries may share a register, and then each is recorded under the same variable
                // name.
                for (const SignatureEntry& entry : signature)
                    if (entry.reg == location)
                        out->inputs.push_back({name, entry.semantic, static_cast<int>(entry.semanticIndex)});
            }
        }
        if (ok && vertex &&
            s_spvc.resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &n) ==
                SPVC_SUCCESS) {
            for (size_t i = 0; i < n; ++i) {
                const unsigned location = s_spvc.compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation);
                s_spvc.compiler_set_name(compiler, list[i].id, Named("qs_varying", location).c_str());
            }
        }
    }
    const char* source = nullptr;
    ok = ok && s_spvc.compiler_compile(compiler, &source) == SPVC_SUCCESS && source;
    if (ok) {
        // The text belongs to the context, so it is copied before the context is destroyed.
        out->glsl = source;
        if (vertex && !WrapVertexMain(&out->glsl)) {
            out->error = "the translated program has no entry point";
            ok = false;
        }
    } else if (out->error.empty()) {
        // Used only where the callback has left no message of its own.
        out->error = "the program could not be expressed in GLSL";
    }
    // Destroying the context also frees the parsed program, the compiler, its options and the
    // lists obtained from it, so this one call serves success and failure alike.
    s_spvc.context_destroy(context);
    return ok;
}

}  // namespace

bool HostShader_Translate(const uint8_t* bytecode, uint32_t size, bool vertex, HostShaderTranslation* out)
{
    *out = HostShaderTranslation{};
    std::vector<SignatureEntry> signature;
    if (!bytecode || !ReadInputSignature(bytecode, size, &signature, &out->error)) {
        if (out->error.empty()) out->error = "no bytecode";
        return false;
    }
    // The program's version token says which stage it is for.
    const uint32_t stage = vertex ? 1 : 0;
    // Stays false when there is no program chunk, so such a container gets the same error as one
    // of the wrong stage.
    bool stageFound = false;
    const uint32_t chunkCount = U32(bytecode + 28);
    for (uint32_t i = 0; i < chunkCount; ++i) {
        const uint32_t at = U32(bytecode + 32 + 4 * i);
        if ((std::memcmp(bytecode + at, "SHDR", 4) == 0 || std::memcmp(bytecode + at, "SHEX", 4) == 0) &&
            U32(bytecode + at + 4) >= 4) {
            // The upper half of the token is the program type, 1 for vertex and 0 for pixel:
            // 0x00010040 is a vertex program of model 4.0. The first program chunk found decides.
            stageFound = (U32(bytecode + at + 8) >> 16) == stage;
            break;
        }
    }
    if (!stageFound) {
        out->error = vertex ? "not a vertex program" : "not a pixel program";
        return false;
    }
    // Comes after the checks on the bytecode, so input rejected by them does not load the
    // libraries.
    if (!StartTranslators()) {
        out->error = "the shader translators could not be loaded";
        return false;
    }
    vkd3d_shader_code spirv{};
    if (!ToSpirV(bytecode, size, &spirv, &out->error)) return false;
    // The size is in bytes, while SPIR-V is counted in words of four.
    const bool ok = ToGlsl(static_cast<const uint32_t*>(spirv.code), spirv.size / 4, vertex, signature, out);
    s_vkd3d.free_shader_code(&spirv);
    return ok;
}
