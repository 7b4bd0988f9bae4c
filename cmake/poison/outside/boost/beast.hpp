#error "game code must reach the outside only through platform/ interfaces"
