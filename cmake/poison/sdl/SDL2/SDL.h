#error "SDL belongs to engine/sdl alone: game code and the engine core stay free of it"
