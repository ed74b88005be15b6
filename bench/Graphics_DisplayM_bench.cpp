// Frame rate of the bare frame protocol on the software device, and the cost
// of the message pump.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runner/Runner_Entry.h"
#include "Base/Timing.h"
#include "Graphics/Graphics_DisplayM.h"
#include "Graphics/Graphics_Window.h"
#include "Graphics/VertexBuilderM.h"
#include "Host/Host_GPU.h"
#include "Host/Host_Window.h"
#include "IO/IO_Main.h"

static void BM_FrameClearPresent(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    if (!GR_D3D_Init(nullptr, width, height, 0)) {
        state.SkipWithError("no device");
        return;
    }
    // The clear colour rises by one each frame, so no two neighbouring frames are the same
    // picture.
    uint32_t colour = 0xFF000000u;
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(colour++, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        End_Frame(true);
        HGPU_Flush();  // count frames drawn, not frames queued
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    GR_D3D_ReleaseAll();
    GR_D3D_DestroyDevice();
}
BENCHMARK(BM_FrameClearPresent)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

static bool InitPump()
{
    // The last argument, 0, keeps a driver already chosen in the environment. It must be set
    // before video starts, since SDL reads it then; the dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!HostWindow_InitVideo()) return false;
    IO_Init();
    return true;
}

static void BM_PumpIdle(benchmark::State& state)
{
    if (!InitPump()) {
        state.SkipWithError("no video");
        return;
    }
    // Nothing is pushed here, so this is the fixed price a game pays for each pump with no input
    // waiting.
    for (auto _ : state) DispatchPendingMessages();
}
BENCHMARK(BM_PumpIdle);

// A burst of key, text and mouse events, translated and handled.
static void BM_PumpInputBurst(benchmark::State& state)
{
    if (!InitPump()) {
        state.SkipWithError("no video");
        return;
    }
    const int events = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Building and queueing the events is left out of the time; only the pump and IO_Update
        // are measured.
        state.PauseTiming();
        for (int i = 0; i < events; ++i) {
            SDL_Event event{};
            switch (i % 3) {
            case 0:
                // Key events alternate down and up: i = 0 is down, 3 is up, 6 is down. With 60
                // events there are ten of each and the last is up, so the key is not left held for
                // the next burst.
                event.type = (i / 3) % 2 ? SDL_KEYUP : SDL_KEYDOWN;
                event.key.keysym.scancode = SDL_SCANCODE_A;
                break;
            case 1:
                event.type = SDL_TEXTINPUT;
                event.text.text[0] = 'a';
                break;
            default:
                event.type = SDL_MOUSEMOTION;
                event.motion.x = i;
                event.motion.y = i;
                break;
            }
            // SDL copies the event into its queue, so the local one may go out of scope.
            SDL_PushEvent(&event);
        }
        state.ResumeTiming();
        DispatchPendingMessages();
        IO_Update();
    }
    // Counts single events, so the rate is per event and not per burst.
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_PumpInputBurst)->Arg(60);
