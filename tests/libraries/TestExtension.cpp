// A native library for the extension tests and benchmarks: functions of the
// shapes game code defines, a count of the calls that reached it, the
// callbacks the runner offers, and a function that crashes. The initialisation
// and finalisation functions append to the file that QS_TEST_EXTENSION_LOG
// names; loading the library appends its own path to the file that
// QS_TEST_EXTENSION_LOADS names.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int g_calls = 0;
std::string g_text;

using PostAsyncEvent = void (*)(int, int);
using CreateFromTriples = int (*)(int, ...);
using AddReal = bool (*)(int, const char*, double);
using AddString = bool (*)(int, const char*, const char*);
PostAsyncEvent g_post = nullptr;
CreateFromTriples g_create = nullptr;
AddReal g_addReal = nullptr;
AddString g_addString = nullptr;

double Log(const char* what)
{
    ++g_calls;
    const char* path = std::getenv("QS_TEST_EXTENSION_LOG");
    if (!path) return -1;
    std::FILE* file = std::fopen(path, "a");
    if (!file) return -1;
    std::fprintf(file, "%s\n", what);
    std::fclose(file);
    return 1;
}

// Runs when the library is loaded, before any of its functions is looked up.
__attribute__((constructor)) void RecordLoad()
{
    const char* path = std::getenv("QS_TEST_EXTENSION_LOADS");
    Dl_info info;
    if (!path || !dladdr(reinterpret_cast<void*>(&RecordLoad), &info) || !info.dli_fname) return;
    char* real = realpath(info.dli_fname, nullptr);
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", real ? real : info.dli_fname);
        std::fclose(file);
    }
    std::free(real);
}

double Length(const char* text)
{
    return text ? static_cast<double>(std::strlen(text)) : -1.0;
}
}  // namespace

extern "C" {
// How many calls reached the library (this one not counted).
double ext_calls() { return g_calls; }

double ext_zero() { return ++g_calls, 42.0; }
// A crash in the middle of a step.
double ext_crash() { return std::raise(SIGSEGV), 0.0; }
// A library that ends the process itself, through the C library's exit.
double ext_exit(double code) { std::exit(static_cast<int>(code)); }
double ext_add(double a, double b) { return ++g_calls, a + b; }
// Each argument lands in its own decimal place: a null text gives 9.
double ext_mix3(double a, const char* b, double c)
{
    ++g_calls;
    return a * 100 + (b ? Length(b) : 9) * 10 + c;
}
double ext_mix4(const char* a, double b, const char* c, double d)
{
    ++g_calls;
    return (a ? Length(a) : 9) * 1000 + b * 100 + (c ? Length(c) : 9) * 10 + d;
}
double ext_sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
                 double a9, double a10, double a11, double a12, double a13, double a14, double a15)
{
    ++g_calls;
    const double a[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    double sum = 0;
    for (int k = 0; k < 16; ++k) sum += a[k] * (k + 1);
    return sum;
}
const char* ext_join(const char* a, double n, const char* b)
{
    ++g_calls;
    g_text = std::string(a ? a : "<null>") + "|" + std::to_string(static_cast<int>(n)) + "|" + (b ? b : "<null>");
    return g_text.c_str();
}
const char* ext_no_text() { return ++g_calls, nullptr; }
// The bytes of the file at path, read by the library itself; "<missing>"
// when it cannot be read.
const char* ext_read(const char* path)
{
    ++g_calls;
    g_text = "<missing>";
    if (std::FILE* file = path ? std::fopen(path, "rb") : nullptr) {
        g_text.clear();
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) g_text.append(chunk, n);
        std::fclose(file);
    }
    return g_text.c_str();
}
// Writes "filled" and its terminator where it is sent (a buffer's bytes);
// -1 when it is sent nowhere.
double ext_fill(char* out)
{
    ++g_calls;
    if (!out) return -1;
    std::memcpy(out, "filled", 7);
    return 7;
}

double ext_init() { return Log("init"); }
double ext_final() { return Log("final"); }

void ext_RegisterCallbacks(void* post, void* create, void* addReal, void* addString)
{
    g_post = reinterpret_cast<PostAsyncEvent>(post);
    g_create = reinterpret_cast<CreateFromTriples>(create);
    g_addReal = reinterpret_cast<AddReal>(addReal);
    g_addString = reinterpret_cast<AddString>(addString);
}
// Posts a result map for the asynchronous event of that kind; its handle.
double ext_post(double kind)
{
    ++g_calls;
    if (!g_create) return -1;
    const int map = g_create(2, "name", 0.0, "extension", "value", 7.0, static_cast<const char*>(nullptr));
    g_addReal(map, "extra", 1.5);
    g_addString(map, "note", "hi");
    g_post(map, static_cast<int>(kind));
    return map;
}
}
