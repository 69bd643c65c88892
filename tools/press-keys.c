/* Presses keys for tools/test-port.sh, where the program runs with SDL's
 * dummy video driver and no window can take a key. Preloaded into the
 * program, it hands SDL_PollEvent the press and then the release of a key
 * whenever the file PRESS_KEYS_FILE names holds the key's number (an
 * SDLKey), and removes the file: the key arrives as from a keyboard, the
 * way gptokeyb delivers the pad's buttons. */
#define _GNU_SOURCE
#include <SDL/SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*PollEvent)(SDL_Event*);

static int releaseDue; /* the key whose release comes next, or 0 */

static void keyEvent(SDL_Event* event, int key, int pressed)
{
    SDL_Event filled = {0};
    filled.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    filled.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    filled.key.keysym.sym = (SDLKey)key;
    filled.key.keysym.mod = KMOD_NONE;
    *event = filled;
}

/* The key the file asks for, or 0 when there is none. */
static int requestedKey(void)
{
    const char* path = getenv("PRESS_KEYS_FILE");
    FILE* file = path != NULL ? fopen(path, "r") : NULL;
    int key = 0;
    if (file == NULL)
        return 0;
    if (fscanf(file, "%d", &key) != 1 || key <= 0 || key >= SDLK_LAST)
        key = 0;
    fclose(file);
    remove(path);
    return key;
}

int SDL_PollEvent(SDL_Event* event)
{
    static PollEvent real;
    int key;
    if (real == NULL)
        *(void**)&real = dlsym(RTLD_NEXT, "SDL_PollEvent"); /* POSIX's way to a function */
    if (event == NULL)
        return releaseDue != 0 || real(NULL);
    if (releaseDue != 0) {
        keyEvent(event, releaseDue, 0);
        releaseDue = 0;
        return 1;
    }
    key = requestedKey();
    if (key != 0) {
        keyEvent(event, key, 1);
        releaseDue = key;
        return 1;
    }
    return real(event);
}
