// The anchor of bench_startup_frame: the least an SDL2 program does to show
// one frame over the whole desktop, presented the way it is asked to (the
// window's surface, or a renderer: SDL's default, OpenGL where there is
// one). It says when the frame is out and waits to be ended.
//   bench_startup_frame_anchor surface|renderer
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool renderer = argc > 1 && std::strcmp(argv[1], "renderer") == 0;
    if (!renderer)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "anchor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode mode{};
    SDL_GetDesktopDisplayMode(0, &mode);
    SDL_Window* window =
        SDL_CreateWindow("anchor", 0, 0, mode.w, mode.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window) {
        std::fprintf(stderr, "anchor: %s\n", SDL_GetError());
        return 1;
    }
    if (renderer) {
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
        SDL_SetRenderDrawColor(r, 0, 0, 64, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
    } else {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 64));
        SDL_UpdateWindowSurface(window);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "screen: first frame at %lld.%09ld (monotonic)\n",
                 static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stderr);
    SDL_Event e;
    while (SDL_WaitEvent(&e))
        if (e.type == SDL_QUIT)
            break;
    SDL_Quit();
    return 0;
}
