// The launcher's list rebuilt over the whole catalogue with every ROM set present:
// 2,048 entries, up to two folder searches each, sorted insertion and the progress bar;
// and a screenshot read and converted for the pane.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_main.h"
#include "handheld/controls.h"
#include "handheld/dialog.h"
#include "handheld/files.h"
#include "handheld/window.h"
#include "launcher/catalogue.h"
#include "launcher/game_list.h"
#include "launcher/launcher.h"
#include "launcher/png_fixture.h"
#include "launcher/png_reader.h"
#include "launcher/resources.h"
#include "launcher/screenshot_pane.h"

namespace {

std::string folder;

// A launcher folder with a ROM set folder for every game, and the main dialog made.
bool set_up() {
    char pattern[] = "/tmp/bench-launcher-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    folder = pattern;
    ::mkdir((folder + "/roms").c_str(), 0755);
    fill_catalogue();
    for (int i = 0; i < CATALOGUE_GAMES; i++)
        ::mkdir((folder + "/roms/" + narrow(catalogue[i].short_name)).c_str(), 0755);
    set_module_file_name((folder + "/Harrowmeadling").c_str());
    register_launcher_resources();
    if (!launcher_init_instance(nullptr, SW_SHOW) || !find_launcher_folder()) return false;
    load_launcher_settings(launcher_folder, &launcher_settings);
    HWND main = CreateDialogParamW(nullptr, MAKEINTRESOURCE(layout_resource_id(DIALOG_MAIN)), backdrop_window,
                                   main_dialog_proc, 0);
    return main && SendMessageW(game_list_view(), LVM_GETITEMCOUNT, 0, 0) == CATALOGUE_GAMES;
}

void BM_RebuildGameList(benchmark::State &state) {
    for (auto _ : state) rebuild_game_list();
}
BENCHMARK(BM_RebuildGameList)->Unit(benchmark::kMillisecond);

// A 320 x 224 screenshot with every row filter, in eight image data chunks.
void BM_ReadScreenshot(benchmark::State &state) {
    using namespace png_fixture;
    const Bytes file = encode(make_picture(320, 224), {{0, 1, 2, 3, 4}, 8, {}, {}, 0});
    static PngImage image;
    static uint16_t out[320 * 224];
    for (auto _ : state) {
        FILE *f = fmemopen(const_cast<uint8_t *>(file.data()), file.size(), "rb");
        if (!png_read_file(f, &image) || !convert_to_rgb565(image, out)) state.SkipWithError("not decoded");
        std::fclose(f);
    }
}
BENCHMARK(BM_ReadScreenshot)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    bool ready = set_up(), measured = false;
    if (!ready) std::fprintf(stderr, "the launcher's list is not the whole catalogue\n");
    if (ready) {
        measured = run_benchmarks(argc, argv);
        const auto begin = std::chrono::steady_clock::now();
        rebuild_game_list();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        std::printf("launcher list: %.0f ms\n", ms);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return ready && measured ? 0 : 1;
}
