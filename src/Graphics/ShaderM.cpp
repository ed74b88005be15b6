// The device side of game shaders: each program description of a record is
// parsed (every offset checked against the bytes the chunk holds), its
// bytecode translated for the device, its constant buffers kept as CPU
// copies that uniform writes touch and draws upload when dirty.
#include "Graphics/ShaderM.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Base/Console.h"
#include "Graphics/VertexBuilderM.h"
#include "Graphics/VertexFormat.h"
#include "Host/Host_GPU.h"
#include "Host/Host_ShaderTranslate.h"

namespace {

// Turns the stored vertex and pixel programs of a game shader into device objects and feeds them
// uniforms. Shader_Create parses both descriptions into a backend, compiles and links it, and
// stores its index in the record. Uniform setters write through the current record's backend into
// CPU copies, and Shader_BindConstantBuffers uploads the changed ones before a draw. The parsed
// programs and CPU copies outlive the device objects, so Shader_ReleaseAllDevice followed by
// Shader_RecreateAll restores each shader under its old index with its uniform values intact.
struct DescBuffer { std::string name; int32_t slot; uint32_t size; };
// The buffer field indexes the buffers of the same program; CreateDevice turns it into an index
// over both programs.
struct DescVariable { std::string name; int32_t buffer; uint32_t offset, size; int32_t kind, columns, rows, elements; };
struct DescSampler { std::string name; int32_t slot; };
struct DescInput { std::string semantic; int32_t index; };

// Owns copies of all it holds, so the source bytes are not needed after parsing and the device
// side can be rebuilt from it.
struct ProgramDescription {
    std::vector<DescBuffer> buffers;
    std::vector<DescVariable> variables;
    std::vector<DescSampler> samplers;
    std::vector<DescInput> inputs;
    std::vector<uint8_t> bytecode;
};

// The CPU copy is the lasting one. The device buffer is null while the device is released, and
// dirty means the two may differ.
struct ShaderConstantBuffer {
    int32_t slot;
    uint32_t size;
    int stage;
    std::vector<uint8_t> cpu;
    HGPU_Buffer* buffer;
    bool dirty;
};

// A uniform's position in the backend's list is the handle that callers keep, so the order of that
// list matters.
struct ShaderUniform {
    std::string name;
    int32_t buffer;  // over all buffers: vertex ones first
    uint32_t offset, size;
    int32_t kind, columns, rows, elements;
};

struct BackendSampler { std::string name; int32_t slot; int stage; };
// Owned is false for a layout that belongs to a user vertex format, which ReleaseDevice must leave
// alone. The layout may be null, which records a failed attempt.
struct LayoutEntry { int format; HGPU_InputLayout* layout; bool owned; };

// Index 0 of programs is the vertex stage and index 1 the pixel stage. The programs, recordType
// and the CPU side of buffers survive a device release; the other lists are rebuilt by
// CreateDevice.
struct BackendShader {
    HGPU_Shader* vertex = nullptr;
    HGPU_Shader* pixel = nullptr;
    ProgramDescription programs[2];
    int32_t recordType = 1;
    std::vector<ShaderConstantBuffer> buffers;
    std::vector<BackendSampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<DescInput> inputs;
    std::vector<LayoutEntry> layouts;
    int lastLayout = -1;
};

// Positions here are the backend numbers stored in records. Entries are only appended or all freed
// together, so a number stays valid until Shader_FreeBackends.
std::vector<BackendShader*> g_Backends;

// The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A description and the bytes it may use; every read is checked.
struct DescriptionReader {
    const uint8_t* base;
    uint32_t size;
    const char* failure = nullptr;

    // Checks that count entries fit from offset on. An empty table passes whatever its offset.
    bool Table(uint32_t offset, uint32_t count, uint32_t entrySize)
    {
        if (count == 0) return true;
        // Dividing the room left avoids the overflow that count * entrySize could cause, and
        // testing offset first keeps the subtraction from wrapping. With size 100, offset 60 and
        // 20-byte entries, 40 / 20 allows two entries, so a count of 3 is refused.
        if (offset == 0 || offset > size || count > (size - offset) / entrySize) {
            failure = "a table lies outside the data";
            return false;
        }
        return true;
    }
    bool Text(uint32_t offset, std::string* out)
    {
        if (offset == 0) {
            out->clear();
            return true;
        }
        // The terminator must be found within the data, because the assign below reads up to it
        // without a length.
        const void* end = offset < size ? std::memchr(base + offset, 0, size - offset) : nullptr;
        if (!end) {
            failure = "a name lies outside the data";
            return false;
        }
        out->assign(reinterpret_cast<const char*>(base + offset));
        return true;
    }
};

// On failure, out may be partly filled and failure points to a static text; the caller is expected
// to discard out.
bool ParseDescription(const uint8_t* base, uint32_t size, ProgramDescription* out, const char** failure)
{
    DescriptionReader r{base, size};
    // The fixed header is 0x34 = 52 bytes, just enough for the last word read below, at offset 48.
    if (!base || size < 0x34) {
        *failure = "the description is cut short";
        return false;
    }
    const uint32_t buffers = U32(base + 4), variables = U32(base + 8), samplers = U32(base + 12);
    const uint32_t inputs = U32(base + 20), bytecodeSize = U32(base + 24);
    const uint32_t buffersAt = U32(base + 28), variablesAt = U32(base + 32), samplersAt = U32(base + 36);
    const uint32_t inputsAt = U32(base + 44), bytecodeAt = U32(base + 48);
    // Every table is checked before any entry is read, so the loops below can address entries
    // directly. Only the names need a check of their own, since each entry points to its text by
    // offset.
    bool ok = r.Table(buffersAt, buffers, 20) && r.Table(variablesAt, variables, 32) &&
              r.Table(samplersAt, samplers, 12) && r.Table(inputsAt, inputs, 20) && r.Table(bytecodeAt, bytecodeSize, 1);
    for (uint32_t i = 0; ok && i < buffers; ++i) {
        const uint8_t* e = base + buffersAt + 20 * i;
        DescBuffer b{{}, static_cast<int32_t>(U32(e + 4)), U32(e + 16)};
        ok = r.Text(U32(e), &b.name);
        out->buffers.push_back(b);
    }
    for (uint32_t i = 0; ok && i < variables; ++i) {
        const uint8_t* e = base + variablesAt + 32 * i;
        DescVariable v{{}, static_cast<int32_t>(U32(e + 4)), U32(e + 8), U32(e + 12),
                       static_cast<int32_t>(U32(e + 16)), static_cast<int32_t>(U32(e + 20)),
                       static_cast<int32_t>(U32(e + 24)), static_cast<int32_t>(U32(e + 28))};
        ok = r.Text(U32(e), &v.name);
        out->variables.push_back(v);
    }
    for (uint32_t i = 0; ok && i < samplers; ++i) {
        const uint8_t* e = base + samplersAt + 12 * i;
        DescSampler s{{}, static_cast<int32_t>(U32(e + 4))};
        ok = r.Text(U32(e), &s.name);
        out->samplers.push_back(s);
    }
    for (uint32_t i = 0; ok && i < inputs; ++i) {
        const uint8_t* e = base + inputsAt + 20 * i;
        DescInput in{{}, static_cast<int32_t>(U32(e + 4))};
        ok = r.Text(U32(e), &in.semantic);
        out->inputs.push_back(in);
    }
    // A zero count passes the table check, so missing bytecode has to be caught separately.
    if (ok && bytecodeSize == 0) {
        r.failure = "the description holds no bytecode";
        ok = false;
    }
    if (ok) out->bytecode.assign(base + bytecodeAt, base + bytecodeAt + bytecodeSize);
    if (!ok) *failure = r.failure;
    return ok;
}

// The results point into the strings of t, so t must stay alive and unchanged while they are used.
std::vector<HGPU_ShaderInput> InputBindings(const HostShaderTranslation& t)
{
    std::vector<HGPU_ShaderInput> out;
    for (const auto& in : t.inputs) out.push_back({in.name.c_str(), in.semantic.c_str(), in.semanticIndex});
    return out;
}

// As with the inputs, the names are borrowed from the given blocks and not copied.
std::vector<HGPU_ShaderBlock> BlockBindings(const std::vector<HostShaderTranslation::Block>& blocks)
{
    std::vector<HGPU_ShaderBlock> out;
    for (const auto& b : blocks) out.push_back({b.name.c_str(), b.slot});
    return out;
}

// Translates and compiles one program; null (with the reason logged) when
// the device cannot take it.
HGPU_Shader* CreateProgram(const std::vector<uint8_t>& bytecode, bool vertex)
{
    HostShaderTranslation t;
    if (!HostShader_Translate(bytecode.data(), static_cast<uint32_t>(bytecode.size()), vertex, &t)) {
        LogConsole->Output("Shader translation failed (%s program): %s\n", vertex ? "vertex" : "pixel",
                           t.error.c_str());
        return nullptr;
    }
    // These vectors must live until HGPU_CreateShader returns, as the bindings hold only raw
    // pointers into them and into t.
    const std::vector<HGPU_ShaderInput> inputs = InputBindings(t);
    const std::vector<HGPU_ShaderBlock> blocks = BlockBindings(t.constantBuffers);
    const std::vector<HGPU_ShaderBlock> textures = BlockBindings(t.textures);
    HGPU_ShaderBindings bindings;
    bindings.inputs = inputs.data();
    bindings.inputCount = static_cast<int>(inputs.size());
    bindings.constantBuffers = blocks.data();
    bindings.constantBufferCount = static_cast<int>(blocks.size());
    bindings.textures = textures.data();
    bindings.textureCount = static_cast<int>(textures.size());
    char* error = nullptr;
    HGPU_Shader* shader =
        HGPU_CreateShader(vertex ? HGPU_Stage::Vertex : HGPU_Stage::Pixel, t.glsl.c_str(), bindings, &error);
    if (!shader) LogConsole->Output("Shader compilation failed (%s program): %s\n", vertex ? "vertex" : "pixel",
                                    error ? error : "no device");
    // The error text is a heap array handed over to this function; deleting null is harmless when
    // none was set.
    delete[] error;
    return shader;
}

// Drops whatever CreateDevice builds but keeps the programs and the CPU copies. With the uniform
// list empty, handles are refused until the device side is rebuilt, so uniform writes made in
// between are not stored.
void ReleaseDevice(BackendShader* b)
{
    HGPU_ReleaseShader(b->vertex);
    HGPU_ReleaseShader(b->pixel);
    b->vertex = b->pixel = nullptr;
    for (ShaderConstantBuffer& buffer : b->buffers) {
        HGPU_ReleaseBuffer(buffer.buffer);
        buffer.buffer = nullptr;
    }
    for (LayoutEntry& entry : b->layouts)
        if (entry.owned) HGPU_ReleaseInputLayout(entry.layout);
    // The cached layouts and the lastLayout shortcut must go together, or the shortcut would index
    // an empty list.
    b->layouts.clear();
    b->lastLayout = -1;
    b->samplers.clear();
    b->uniforms.clear();
    b->inputs.clear();
}

// Device programs, linked together, then buffers and the name lists. Returns
// -1 or -2 like Shader_CreateBackend when a program fails.
int CreateDevice(BackendShader* b)
{
    // A failure leaves the objects made so far in place. Both callers answer a negative result
    // with ReleaseDevice, which also clears the vertex pointer that Shader_RecreateAll tests.
    b->vertex = CreateProgram(b->programs[0].bytecode, true);
    if (!b->vertex) return -1;
    b->pixel = CreateProgram(b->programs[1].bytecode, false);
    if (!b->pixel) return -2;
    char* linkError = nullptr;
    if (!HGPU_LinkShaders(b->vertex, b->pixel, &linkError)) {
        LogConsole->Output("Shader link failed: %s\n", linkError ? linkError : "");
        delete[] linkError;
        return -2;
    }
    for (ShaderConstantBuffer& buffer : b->buffers) {
        buffer.buffer = HGPU_CreateBuffer(HGPU_BufferKind::Constant, buffer.size, false, nullptr);
        if (!buffer.buffer) GR_D3D_CheckHResult(HGPU_E_FAIL, "GR_D3D_Device->CreateBuffer", __LINE__, __FILE__);
        // The new device buffer was created without data, so the next bind has to upload the whole
        // CPU copy, including values set before a device reset.
        buffer.dirty = true;
    }
    // Rebuilds the lists in the same order each time, so uniform handles taken before a device
    // reset mean the same uniform afterwards. firstBuffer shifts the pixel program's buffer
    // numbers past the vertex ones: with two vertex buffers, pixel buffer 0 becomes 2.
    int firstBuffer = 0;
    for (int stage = 0; stage < 2; ++stage) {
        const ProgramDescription& p = b->programs[stage];
        for (const DescSampler& s : p.samplers) b->samplers.push_back({s.name, s.slot, stage});
        for (const DescVariable& v : p.variables) {
            // Variables with an invalid buffer number are left out here, which lets
            // Shader_WriteUniform and Shader_UniformBytes index the buffers without checking.
            if (v.buffer < 0 || v.buffer >= static_cast<int32_t>(p.buffers.size())) continue;
            b->uniforms.push_back({v.name, firstBuffer + v.buffer, v.offset, v.size, v.kind, v.columns, v.rows,
                                   v.elements});
        }
        firstBuffer += static_cast<int>(p.buffers.size());
    }
    b->inputs = b->programs[0].inputs;
    return 0;
}

BackendShader* Backend(int index)
{
    return index >= 0 && index < static_cast<int>(g_Backends.size()) ? g_Backends[static_cast<size_t>(index)] : nullptr;
}

// Gives null when no shader is set or its backend index is -1, and the uniform setters then return
// false.
BackendShader* CurrentBackend()
{
    const ShaderResource* record = Shader_GetCurrentRecord();
    return record ? Backend(record->backend) : nullptr;
}

// The position of a name is its usage code, and the field tables in Shader_GetInputLayout rely on
// it: 1 POSITION, 2 COLOR, 3 NORMAL, 4 TEXCOORD. Reordering the names would break those tables.
const char* const kUsageNames[] = {"INVALID",  "POSITION", "COLOR",      "NORMAL",    "TEXCOORD",
                                   "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                   "TESSFACTOR", "POSITIONT", "FOG"};

// Writes one uniform into its buffer's CPU copy by the register rules of
// the device's constant buffers.
bool Shader_WriteUniform(BackendShader* b, int handle, const void* data, uint32_t length)
{
    // A handle of -1, as returned for a name that was not found, ends here, so setting an absent
    // uniform changes nothing.
    if (!b || handle < 0 || handle >= static_cast<int>(b->uniforms.size())) return false;
    const ShaderUniform& u = b->uniforms[static_cast<size_t>(handle)];
    ShaderConstantBuffer& buffer = b->buffers[static_cast<size_t>(u.buffer)];
    const auto* src = static_cast<const uint8_t*>(data);
    // What lies past the buffer's end is never written, whatever the description says.
    const uint32_t room = u.offset < buffer.cpu.size() ? static_cast<uint32_t>(buffer.cpu.size()) - u.offset : 0;
    // Writes are bounded by both the declared size of the uniform and the bytes left in its
    // buffer; a start beyond the buffer gives a limit of 0.
    const uint32_t limit = u.size < room ? u.size : room;
    uint8_t* dst = buffer.cpu.data() + u.offset;
    // Array elements narrower than four components each start on a 16-byte register, while the
    // caller passes them tightly packed. For two columns and 24 bytes, the elements at source
    // offsets 0, 8 and 16 go to 0, 16 and 32.
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        const uint32_t element = static_cast<uint32_t>(u.columns > 0 ? u.columns : 1) * 4;
        for (uint32_t k = 0, at = 0; at < length; ++k, at += element) {
            const uint32_t take = length - at < element ? length - at : element;
            // An element that would cross the limit is dropped whole, along with those after it.
            if (16 * k + take > limit) break;
            std::memcpy(dst + 16 * k, src + at, take);
        }
    } else if (u.kind == 5 && u.columns == 4 && u.rows == 4 && b->recordType == 1) {
        // Each 4x4 matrix is transposed on its way into the buffer, so m[1] lands in t[4]. Only
        // whole matrices are written; a remainder under 64 bytes is ignored.
        for (uint32_t at = 0; at + 64 <= length && at + 64 <= limit; at += 64) {
            float m[16], t[16];
            std::memcpy(m, src + at, 64);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) t[4 * c + r] = m[4 * r + c];
            std::memcpy(dst + at, t, 64);
        }
    } else {
        // Everything else already has the layout of the buffer and is copied as it is, cut at the
        // limit.
        std::memcpy(dst, src, length < limit ? length : limit);
    }
    // True means the handle was accepted, even if the data was cut short by the limit.
    buffer.dirty = true;
    return true;
}

// Semantic names compare without regard to case.
bool SameLetters(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the first terminator, so this holds only if both strings ended together;
    // COLOR does not match COLOR0.
    return *a == *b;
}

}  // namespace

// Null and unknown semantics count as code 4, TEXCOORD.
int Shader_UsageFromSemantic(const char* semantic)
{
    if (!semantic) return 4;
    for (int code = 0; code < static_cast<int>(sizeof kUsageNames / sizeof kUsageNames[0]); ++code)
        if (SameLetters(semantic, kUsageNames[code])) return code;
    return 4;
}

// Returns the new backend's index, -1 when the vertex program fails, or -2 when the pixel program
// or the link fails. Shader_Create picks its error text by these values.
int Shader_CreateBackend(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* pixel, uint32_t pixelSize,
                         int32_t recordType)
{
    auto* b = new BackendShader;
    b->recordType = recordType;
    const char* failure = nullptr;
    if (!ParseDescription(vertex, vertexSize, &b->programs[0], &failure)) {
        LogConsole->Output("Shader vertex program: %s\n", failure);
        delete b;
        return -1;
    }
    if (!ParseDescription(pixel, pixelSize, &b->programs[1], &failure)) {
        LogConsole->Output("Shader pixel program: %s\n", failure);
        delete b;
        return -2;
    }
    // Vertex buffers go in first, matching the firstBuffer numbering in CreateDevice. The CPU
    // copies start as zeros, so a uniform never set reads as zero.
    for (int stage = 0; stage < 2; ++stage)
        for (const DescBuffer& d : b->programs[stage].buffers)
            b->buffers.push_back({d.slot, d.size, stage, std::vector<uint8_t>(d.size, 0), nullptr, true});
    const int result = CreateDevice(b);
    if (result < 0) {
        // The vertex program may already exist when a later step fails, and deleting the backend
        // alone would leak it.
        ReleaseDevice(b);
        delete b;
        return result;
    }
    g_Backends.push_back(b);
    return static_cast<int>(g_Backends.size()) - 1;
}

// Numbering starts again from 0 after this, so a backend index kept from before must no longer be
// used.
void Shader_FreeBackends()
{
    for (BackendShader* b : g_Backends) {
        ReleaseDevice(b);
        delete b;
    }
    g_Backends.clear();
}

// Returns true only when both programs were built. Otherwise the backend stays -1, and errorText
// and errorStage (0 vertex, 1 pixel) are set if there is something to report.
bool Shader_Create(ShaderResource* record)
{
    record->backend = -1;
    record->baseTextureSampler = -1;
    int32_t* handles[] = {&record->matricesUniform,     &record->lightDirectionsUniform,
                          &record->lightPositionsUniform, &record->lightColoursUniform,
                          &record->ambientUniform,      &record->lightingUniform};
    // Set before anything can fail, so that a broken record holds handles the setters refuse.
    for (int32_t* handle : handles) *handle = -1;
    if (record->vertexProgram && record->pixelProgram) {
        const int index = Shader_CreateBackend(record->vertexProgram, record->vertexProgramSize, record->pixelProgram,
                                               record->pixelProgramSize, record->type);
        if (index < 0) {
            record->errorText = index == -1 ? "Vertex shader not compatible with this device"
                                            : "Pixel shader not compatible with this device";
            record->errorStage = index == -1 ? 0 : 1;
            return false;
        }
        // The index must be stored before the lookups below, since they find the backend through
        // the record.
        record->backend = index;
        record->baseTextureSampler = Shader_GetSamplerIndex(record, "qs_BaseTexture");
        // The order must match the handles array above, as the loop pairs the two by position.
        const char* names[] = {"qs_Matrices",      "qs_Lights_Direction", "qs_Lights_PosRange",
                               "qs_Lights_Colour", "qs_AmbientColour",    "qs_LightingEnabled"};
        for (int i = 0; i < 6; ++i) *handles[i] = Shader_GetUniformIndex(record, names[i]);
        return true;
    }
    // A single program field holds the compile error of the other target.
    const uint8_t* text = record->vertexProgram ? record->vertexProgram : record->pixelProgram;
    const uint32_t size = record->vertexProgram ? record->vertexProgramSize : record->pixelProgramSize;
    if (text) {
        // The text may lack a terminator, in which case the whole field is taken.
        const void* end = std::memchr(text, 0, size);
        record->errorText.assign(reinterpret_cast<const char*>(text),
                                 end ? static_cast<const uint8_t*>(end) - text : size);
        record->errorStage = record->vertexProgram ? 0 : 1;
    }
    return false;
}

// Returns a handle for the setters, or -1. The first match wins, and vertex uniforms are listed
// before pixel ones.
int Shader_GetUniformIndex(const ShaderResource* record, const char* name)
{
    const BackendShader* b = record && name ? Backend(record->backend) : nullptr;
    if (!b) return -1;
    for (size_t i = 0; i < b->uniforms.size(); ++i) {
        const std::string& u = b->uniforms[i].name;
        // A name stored with one leading underscore also matches without it: asking for "speed"
        // finds "_speed".
        if (u == name || (u.size() > 1 && u[0] == '_' && u.compare(1, std::string::npos, name) == 0))
            return static_cast<int>(i);
    }
    return -1;
}

// Returns the sampler's device slot, not its place in the list, or -1 when neither the plain nor
// the prefixed name exists.
int Shader_GetSamplerIndex(const ShaderResource* record, const char* name)
{
    const BackendShader* b = record && name ? Backend(record->backend) : nullptr;
    if (!b) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const BackendSampler& s : b->samplers)
        if (s.name == name || s.name == prefixed) return s.slot;
    return -1;
}

bool Shader_SetUniformF(int handle, int count, const float values[4])
{
    // The count is clamped to 0..4 because values holds four floats; a count of 0 writes no bytes
    // but still marks the buffer dirty.
    if (count < 0) count = 0;
    if (count > 4) count = 4;
    return Shader_WriteUniform(CurrentBackend(), handle, values, static_cast<uint32_t>(count) * 4);
}

bool Shader_SetUniformI(int handle, int count, const float values[4])
{
    if (count < 0) count = 0;
    if (count > 4) count = 4;
    // The clamp below runs in double, which holds both integer limits exactly, while a float would
    // round 2147483647 up to 2147483648. An input of 3e9 thus becomes 2147483647.
    int32_t ints[4] = {};
    // A value no integer holds (a text's NaN, one past the range) saturates; NaN is 0.
    for (int i = 0; i < count; ++i)
        ints[i] = std::isnan(values[i]) ? 0
                                        : static_cast<int32_t>(std::clamp(double(values[i]), double(INT32_MIN),
                                                                          double(INT32_MAX)));
    return Shader_WriteUniform(CurrentBackend(), handle, ints, static_cast<uint32_t>(count) * 4);
}

bool Shader_SetBuiltinUniformI(int handle, int count, const float values[4])
{
    return Shader_SetUniformI(handle, count, values);
}

// Here n counts single floats, not array elements; Shader_WriteUniform splits them by the
// uniform's columns. Testing n first keeps a negative count from turning into a huge unsigned
// length.
bool Shader_SetUniformFArray(int handle, int n, const float* values)
{
    return n > 0 && Shader_WriteUniform(CurrentBackend(), handle, values, static_cast<uint32_t>(n) * 4);
}

bool Shader_SetUniformIArray(int handle, int n, const int32_t* values)
{
    return n > 0 && Shader_WriteUniform(CurrentBackend(), handle, values, static_cast<uint32_t>(n) * 4);
}

// Here n counts matrices of 16 floats, 64 bytes each.
bool Shader_SetUniformMatrix(int handle, int n, const float* matrices)
{
    return n > 0 && Shader_WriteUniform(CurrentBackend(), handle, matrices, static_cast<uint32_t>(n) * 64);
}

// Sends 5 * 64 = 320 bytes to the current shader. A shader without the matrices uniform has the
// handle -1, and the write is refused.
void Shader_UploadMatrices(const float* fiveMatrices)
{
    if (const ShaderResource* record = Shader_GetCurrentRecord())
        Shader_SetUniformMatrix(record->matricesUniform, 5, fiveMatrices);
}

// Null for an unknown index and also while the device side is released.
HGPU_Shader* Shader_GetVertexShader(int backend)
{
    const BackendShader* b = Backend(backend);
    return b ? b->vertex : nullptr;
}

HGPU_Shader* Shader_GetPixelShader(int backend)
{
    const BackendShader* b = Backend(backend);
    return b ? b->pixel : nullptr;
}

// Must run after the uniform writes of a draw, as this is where they reach the device.
void Shader_BindConstantBuffers(int backend)
{
    BackendShader* b = Backend(backend);
    if (!b) return;
    for (ShaderConstantBuffer& buffer : b->buffers) {
        // Unchanged buffers skip the upload. Without a device buffer the mark stays set, so the
        // data is still sent once one exists.
        if (buffer.dirty && buffer.buffer) {
            HGPU_UpdateBuffer(buffer.buffer, buffer.cpu.data(), buffer.size);
            buffer.dirty = false;
        }
        // Binding is repeated even for unchanged buffers, since another shader may have taken the
        // slot in the meantime.
        HGPU_SetConstantBuffer(buffer.stage ? HGPU_Stage::Pixel : HGPU_Stage::Vertex, buffer.slot, buffer.buffer);
    }
}

// Finds or builds the layout for this pair of shader and vertex format. It tries the last one
// used, then the list, and only then creates one. The result can be null, and null is cached as
// well.
HGPU_InputLayout* Shader_GetInputLayout(int backend, int format)
{
    BackendShader* b = Backend(backend);
    if (!b) return nullptr;
    if (b->lastLayout >= 0 && b->layouts[static_cast<size_t>(b->lastLayout)].format == format)
        return b->layouts[static_cast<size_t>(b->lastLayout)].layout;
    for (size_t i = 0; i < b->layouts.size(); ++i) {
        if (b->layouts[i].format == format) {
            b->lastLayout = static_cast<int>(i);
            return b->layouts[i].layout;
        }
    }
    // Built-in formats by the offsets of their fields; elements named after
    // the shader's own inputs.
    struct Field { int usage; HGPU_ElementFormat format; uint32_t offset; };
    // Offsets follow the packed vertex, whose byte size equals the format number. In k24 the
    // texture coordinates take bytes 0 to 7, the colour 8 to 11 and the position 12 to 23.
    static const Field k16[] = {{1, HGPU_ElementFormat::Float3, 0}, {2, HGPU_ElementFormat::UByte4Norm, 12}};
    static const Field k24[] = {{1, HGPU_ElementFormat::Float3, 12}, {2, HGPU_ElementFormat::UByte4Norm, 8},
                                {4, HGPU_ElementFormat::Float2, 0}};
    static const Field k36[] = {{1, HGPU_ElementFormat::Float3, 0}, {3, HGPU_ElementFormat::Float3, 12},
                                {2, HGPU_ElementFormat::UByte4Norm, 24}, {4, HGPU_ElementFormat::Float2, 28}};
    const Field* fields = nullptr;
    int fieldCount = 0;
    if (format == 16) { fields = k16; fieldCount = 2; }
    else if (format == 24) { fields = k24; fieldCount = 3; }
    else if (format == 36) { fields = k36; fieldCount = 4; }
    HGPU_InputLayout* layout = nullptr;
    if (fields) {
        std::vector<HGPU_InputElement> elements;
        // Only fields the shader reads become elements, and only for semantic index 0. The
        // semantic pointers refer to strings in b->inputs, which stay put during the call.
        for (const DescInput& in : b->inputs) {
            const int usage = Shader_UsageFromSemantic(in.semantic.c_str());
            for (int f = 0; f < fieldCount; ++f)
                if (fields[f].usage == usage && in.index == 0)
                    elements.push_back({in.semantic.c_str(), in.index, fields[f].format, fields[f].offset});
        }
        if (!elements.empty()) layout = HGPU_CreateInputLayout(elements.data(), static_cast<int>(elements.size()));
    } else if (VertexFormat* user = (format & VERTEX_FORMAT_USER) ? VertexFormat_Get(format) : nullptr) {
        // A user format's own layout names its elements by usage; the device
        // feeds each shader input the element of its semantic.
        layout = GR_D3D_GetVertexFormatLayout(user);
        if (!layout)
            LogConsole->Output(
                "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        // Stored as not owned, because the vertex format keeps this layout. Caching a null result
        // also keeps the message above from repeating at every draw until the layouts are cleared.
        b->layouts.push_back({format, layout, false});
        b->lastLayout = static_cast<int>(b->layouts.size()) - 1;
        return layout;
    }
    // Layouts built here belong to the backend and are released with it.
    b->layouts.push_back({format, layout, true});
    b->lastLayout = static_cast<int>(b->layouts.size()) - 1;
    return layout;
}

// The backends stay in the list without device objects, so the indices in the records remain valid
// for Shader_RecreateAll.
void Shader_ReleaseAllDevice()
{
    for (BackendShader* b : g_Backends) ReleaseDevice(b);
}

void Shader_RecreateAll()
{
    for (BackendShader* b : g_Backends) {
        // A vertex program means the device side is already present, so repeated calls do no extra
        // work. A backend that fails is released again and gets another try on the next call.
        if (b->vertex) continue;
        if (CreateDevice(b) < 0) ReleaseDevice(b);
    }
}

// Points into the live CPU copy, so the bytes are in buffer layout, with matrices transposed and
// narrow array elements padded as Shader_WriteUniform left them. The size is cut to the buffer's
// end and is not set when null is returned.
const uint8_t* Shader_UniformBytes(int backend, int handle, uint32_t* size)
{
    const BackendShader* b = Backend(backend);
    if (!b || handle < 0 || handle >= static_cast<int>(b->uniforms.size())) return nullptr;
    const ShaderUniform& u = b->uniforms[static_cast<size_t>(handle)];
    const ShaderConstantBuffer& buffer = b->buffers[static_cast<size_t>(u.buffer)];
    if (u.offset >= buffer.cpu.size()) return nullptr;
    const uint32_t room = static_cast<uint32_t>(buffer.cpu.size()) - u.offset;
    *size = u.size < room ? u.size : room;
    return buffer.cpu.data() + u.offset;
}
