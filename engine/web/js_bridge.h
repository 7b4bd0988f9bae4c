#pragma once
// The browser's side of the web backend (zandorix_web.js): the canvas, input, sound, storage
// and downloads. Plain C calls; texts go as pointer and length, colours as 0xRRGGBBAA.

#include <cstdint>

extern "C" {
// Canvas. Sizes in device pixels; transforms map local units (y up) to pixels (y down).
void zxw_canvas_size(int* width, int* height);
void zxw_begin_frame(uint32_t letterbox);
void zxw_clip(float x, float y, float w, float h);  // w < 0: none
void zxw_upload_picture(int id, const uint8_t* rgba, int width, int height);
void zxw_forget_picture(int id);
void zxw_picture(int id, float a, float b, float c, float d, float e, float f, float halfW,
                 float halfH, uint32_t tint, float fill);
void zxw_rect(float a, float b, float c, float d, float e, float f, float halfW, float halfH,
              uint32_t color, float fill);
// A text in its box (pixels), shrunk until it fits as the window's text cache does; the
// transform places the box centre and turns it (unit scale).
void zxw_text(const char* text, int length, float a, float b, float c, float d, float e, float f,
              float boxW, float boxH, int pixelSize, int bold, int wrap, int align, uint32_t color);
void zxw_end_frame();

// Input, polled once a frame. Returns the kind (0: nothing left) and fills xy (pixels) or the
// text (UTF-8, at most `capacity` bytes with the terminator).
int zxw_poll_input(float* xy, char* text, int capacity);
void zxw_keyboard(int open, const char* text, int length);

// Sound: a clip uploaded once per id, then played; a stoppable play gets a handle.
int zxw_audio_ready();
void zxw_upload_sound(int id, const int16_t* samples, int count, int sampleRate);
int zxw_play_sound(int id, float volume);
void zxw_stop_sound(int handle);

// The rest of the system.
void zxw_vibrate(int ms);
void zxw_open_link(const char* url, int length);
void zxw_save_canvas(const char* name, int length);
void zxw_persist();  // writes the data folder to the browser's storage
// Downloads a picture; zxw_picture_arrived(request, rgba or null, width, height) answers.
void zxw_download_picture(int request, const char* url, int length);
double zxw_now_seconds();
}
