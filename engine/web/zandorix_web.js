// The browser's side of engine/web (js_bridge.h): a 2D canvas, pointer, key and touch input, a
// hidden text field for the phone's keyboard, Web Audio and picture downloads.
mergeInto(LibraryManager.library, {
  $ZXW__postset: 'ZXW.init();',
  $ZXW: {
    ctx: null,
    pictures: {},   // id -> canvas
    tinted: {},     // id -> {rgb -> canvas}
    events: [],
    sounds: {},     // id -> AudioBuffer
    playing: {},    // handle -> source node
    nextHandle: 1,
    audio: null,
    clipped: false,
    init: function() {
      if (typeof document === 'undefined') return;
      var canvas = Module['canvas'];
      ZXW.ctx = canvas.getContext('2d', {alpha: false});
      var push = function(kind, e) {
        var r = canvas.getBoundingClientRect();
        var ratio = canvas.width / Math.max(r.width, 1);
        ZXW.events.push({kind: kind, x: (e.clientX - r.left) * ratio, y: (e.clientY - r.top) * ratio});
      };
      var down = false;
      canvas.addEventListener('pointerdown', function(e) {
        ZXW.unlockAudio();
        down = true;
        canvas.setPointerCapture && canvas.setPointerCapture(e.pointerId);
        push(1, e);
        e.preventDefault();
      });
      canvas.addEventListener('pointermove', function(e) { if (down) push(2, e); });
      canvas.addEventListener('pointerup', function(e) { down = false; push(3, e); });
      canvas.addEventListener('pointercancel', function(e) { down = false; push(3, e); });
      canvas.addEventListener('wheel', function(e) {
        var r = canvas.getBoundingClientRect();
        var ratio = canvas.width / Math.max(r.width, 1);
        ZXW.events.push({kind: 8, x: (e.clientX - r.left) * ratio, y: (e.clientY - r.top) * ratio,
                         steps: -e.deltaY / 100});
        e.preventDefault();
      }, {passive: false});
      // The back key: Escape, and the browser's back (one history entry is kept in hand).
      window.addEventListener('keydown', function(e) {
        if (e.key === 'Escape') { ZXW.events.push({kind: 4}); e.preventDefault(); }
      });
      history.pushState({zandorix: 1}, '');
      window.addEventListener('popstate', function() {
        ZXW.events.push({kind: 4});
        history.pushState({zandorix: 1}, '');
      });
      document.addEventListener('visibilitychange', function() {
        ZXW.events.push({kind: document.hidden ? 9 : 10});
        if (document.hidden) ZXW.persist();
      });
      window.addEventListener('pagehide', function() { ZXW.persist(); });
      // The phone's keyboard types into a hidden field; what it holds is the edit's text.
      var field = document.getElementById('zandorix-keyboard');
      if (field) {
        field.addEventListener('input', function() {
          ZXW.events.push({kind: 5, text: field.value});
        });
        field.addEventListener('keydown', function(e) {
          if (e.key === 'Enter') { ZXW.events.push({kind: 7}); e.preventDefault(); }
          if (e.key === 'Escape') { ZXW.events.push({kind: 4}); e.preventDefault(); }
        });
      }
    },
    unlockAudio: function() {
      if (ZXW.audio || typeof AudioContext === 'undefined') return;
      try { ZXW.audio = new AudioContext(); } catch (e) { ZXW.audio = null; }
    },
    // The page keeps the data folder in the browser's storage.
    persist: function() {
      if (Module['zandorixPersist']) Module['zandorixPersist']();
    },
    css: function(rgba) {
      return 'rgba(' + ((rgba >>> 24) & 255) + ',' + ((rgba >>> 16) & 255) + ',' +
             ((rgba >>> 8) & 255) + ',' + ((rgba & 255) / 255) + ')';
    },
    // A clockwise sweep from the top over `fill` of the turn, its rim on the rectangle's edge.
    fan: function(ctx, hw, hh, fill) {
      var end = fill * 360;
      var corner = Math.atan2(hw, hh) * 180 / Math.PI;
      var rim = function(deg) {
        var r = deg * Math.PI / 180, dx = Math.sin(r), dy = Math.cos(r);
        var t = Math.min(Math.abs(dx) > 1e-6 ? hw / Math.abs(dx) : 1e9,
                         Math.abs(dy) > 1e-6 ? hh / Math.abs(dy) : 1e9);
        return [dx * t, dy * t];
      };
      ctx.beginPath();
      ctx.moveTo(0, 0);
      var p = rim(0);
      ctx.lineTo(p[0], p[1]);
      [corner, 180 - corner, 180 + corner, 360 - corner].forEach(function(c) {
        if (c < end) { var q = rim(c); ctx.lineTo(q[0], q[1]); }
      });
      p = rim(end);
      ctx.lineTo(p[0], p[1]);
      ctx.closePath();
    },
    tint: function(id, rgba) {
      var source = ZXW.pictures[id];
      var rgb = rgba >>> 8;
      if (rgb === 0xffffff) return source;
      var byTint = ZXW.tinted[id] || (ZXW.tinted[id] = {});
      if (byTint[rgb]) return byTint[rgb];
      var c = document.createElement('canvas');
      c.width = source.width;
      c.height = source.height;
      var g = c.getContext('2d');
      g.drawImage(source, 0, 0);
      g.globalCompositeOperation = 'multiply';
      g.fillStyle = ZXW.css((rgba | 255) >>> 0);
      g.fillRect(0, 0, c.width, c.height);
      g.globalCompositeOperation = 'destination-in';
      g.drawImage(source, 0, 0);
      byTint[rgb] = c;
      return c;
    },
    fontOf: function(size, bold) { return (bold ? 'bold ' : '') + size + 'px ZandorixSans'; },
    // Lines of `text` broken between words to fit `width` (0: only where the text says).
    lines: function(ctx, text, width) {
      var out = [];
      text.split('\n').forEach(function(paragraph) {
        if (width <= 0) { out.push(paragraph); return; }
        var line = '';
        paragraph.split(' ').forEach(function(word) {
          var next = line ? line + ' ' + word : word;
          if (line && ctx.measureText(next).width > width) { out.push(line); line = word; }
          else line = next;
        });
        out.push(line);
      });
      return out;
    },
  },

  zxw_canvas_size__deps: ['$ZXW'],
  zxw_canvas_size: function(w, h) {
    var canvas = Module['canvas'];
    var ratio = window.devicePixelRatio || 1;
    var pw = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var ph = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== pw || canvas.height !== ph) { canvas.width = pw; canvas.height = ph; }
    HEAP32[w >> 2] = pw;
    HEAP32[h >> 2] = ph;
  },
  zxw_begin_frame__deps: ['$ZXW'],
  zxw_begin_frame: function(letterbox) {
    var ctx = ZXW.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = ZXW.css(letterbox);
    ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
    ctx.save();
    ZXW.clipped = false;
  },
  zxw_clip__deps: ['$ZXW'],
  zxw_clip: function(x, y, w, h) {
    var ctx = ZXW.ctx;
    ctx.restore();
    ctx.save();
    if (w >= 0) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
    }
  },
  zxw_upload_picture__deps: ['$ZXW'],
  zxw_upload_picture: function(id, rgba, width, height) {
    var c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    var data = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4)),
                             width, height);
    c.getContext('2d').putImageData(data, 0, 0);
    ZXW.pictures[id] = c;
    delete ZXW.tinted[id];
  },
  zxw_forget_picture__deps: ['$ZXW'],
  zxw_forget_picture: function(id) {
    delete ZXW.pictures[id];
    delete ZXW.tinted[id];
  },
  zxw_picture__deps: ['$ZXW'],
  zxw_picture: function(id, a, b, c, d, e, f, hw, hh, tint, fill) {
    if (!ZXW.pictures[id] || fill <= 0) return;
    var ctx = ZXW.ctx;
    var image = ZXW.tint(id, tint);
    ctx.globalAlpha = (tint & 255) / 255;
    if (fill < 1) {
      ctx.save();
      ctx.setTransform(a, b, c, d, e, f);
      ZXW.fan(ctx, hw, hh, fill);
      ctx.clip();
    }
    // Local y points up: the picture's first row goes to +hh.
    ctx.setTransform(a, b, -c, -d, e, f);
    ctx.drawImage(image, -hw, -hh, 2 * hw, 2 * hh);
    if (fill < 1) ctx.restore();
    ctx.globalAlpha = 1;
  },
  zxw_rect__deps: ['$ZXW'],
  zxw_rect: function(a, b, c, d, e, f, hw, hh, color, fill) {
    var ctx = ZXW.ctx;
    ctx.setTransform(a, b, c, d, e, f);
    ctx.fillStyle = ZXW.css(color);
    if (fill < 1) {
      if (fill <= 0) return;
      ZXW.fan(ctx, hw, hh, fill);
      ctx.fill();
      return;
    }
    ctx.fillRect(-hw, -hh, 2 * hw, 2 * hh);
  },
  zxw_text__deps: ['$ZXW'],
  zxw_text: function(ptr, length, a, b, c, d, e, f, boxW, boxH, pixelSize, bold, wrap, align, color) {
    var ctx = ZXW.ctx;
    var text = UTF8ToString(ptr, length);
    var multiLine = text.indexOf('\n') >= 0;
    var size = Math.max(pixelSize, 4), lines = [text], widest = 0, lineSkip = 0;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    for (var attempt = 0; attempt < 12; ++attempt) {
      ctx.font = ZXW.fontOf(size, bold);
      if (!wrap && !multiLine && boxW > 0 && size > 6) {
        var w = ctx.measureText(text).width;
        if (w > boxW) { size = Math.max(6, Math.floor(size * boxW / w)); continue; }
      }
      if (wrap && boxW > 0 && size > 6) {
        var longest = 0;
        text.split(/[ \n]/).forEach(function(word) {
          if (word) longest = Math.max(longest, ctx.measureText(word).width);
        });
        if (longest > boxW) { size = Math.max(6, Math.floor(size * boxW / longest)); continue; }
      }
      lines = (wrap && boxW > 0) || multiLine ? ZXW.lines(ctx, text, wrap ? boxW : 0) : [text];
      widest = 0;
      lines.forEach(function(l) { widest = Math.max(widest, ctx.measureText(l).width); });
      lineSkip = Math.ceil(size * 1.164);
      var tooTall = boxH > 0 && lines.length * lineSkip > boxH * 1.15;
      var tooWide = boxW > 0 && widest > boxW * 1.02;
      if ((!tooTall && !tooWide) || size <= 8) break;
      size = Math.max(8, Math.floor(size * 0.88));
    }
    // The block is aligned across the box and centred down it; lines align inside the block.
    var height = lines.length * lineSkip;
    var left = align === 1 ? -boxW / 2 : align === 2 ? boxW / 2 - widest : -widest / 2;
    ctx.setTransform(a, b, c, d, e, f);
    ctx.fillStyle = ZXW.css(color);
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    for (var i = 0; i < lines.length; ++i) {
      var lw = ctx.measureText(lines[i]).width;
      var x = align === 1 ? left : align === 2 ? left + widest - lw : left + (widest - lw) / 2;
      var y = -height / 2 + i * lineSkip + Math.round(size * 0.928);
      ctx.fillText(lines[i], Math.round(x), Math.round(y));
    }
  },
  zxw_end_frame__deps: ['$ZXW'],
  zxw_end_frame: function() {
    if (!Module['zandorixFirstFrameMs']) Module['zandorixFirstFrameMs'] = performance.now();
    ZXW.ctx.restore();
    ZXW.ctx.setTransform(1, 0, 0, 1, 0, 0);
  },

  zxw_poll_input__deps: ['$ZXW'],
  zxw_poll_input: function(xy, text, capacity) {
    var e = ZXW.events.shift();
    if (!e) return 0;
    HEAPF32[xy >> 2] = e.x || 0;
    HEAPF32[(xy >> 2) + 1] = e.y || 0;
    HEAPF32[(xy >> 2) + 2] = e.steps || 0;
    if (e.text !== undefined) stringToUTF8(e.text, text, capacity);
    return e.kind;
  },
  zxw_keyboard__deps: ['$ZXW'],
  zxw_keyboard: function(open, ptr, length) {
    var field = document.getElementById('zandorix-keyboard');
    if (!field) return;
    if (open) {
      field.value = UTF8ToString(ptr, length);
      field.focus();
    } else {
      field.blur();
    }
  },

  zxw_audio_ready__deps: ['$ZXW'],
  zxw_audio_ready: function() { return ZXW.audio ? 1 : 0; },
  zxw_upload_sound__deps: ['$ZXW'],
  zxw_upload_sound: function(id, samples, count, rate) {
    if (!ZXW.audio || count <= 0) return;
    var buffer = ZXW.audio.createBuffer(1, count, rate);
    var out = buffer.getChannelData(0);
    for (var i = 0; i < count; ++i) out[i] = HEAP16[(samples >> 1) + i] / 32768;
    ZXW.sounds[id] = buffer;
  },
  zxw_play_sound__deps: ['$ZXW'],
  zxw_play_sound: function(id, volume) {
    var buffer = ZXW.sounds[id];
    if (!ZXW.audio || !buffer) return 0;
    if (ZXW.audio.state === 'suspended') ZXW.audio.resume();
    var source = ZXW.audio.createBufferSource();
    source.buffer = buffer;
    var gain = ZXW.audio.createGain();
    gain.gain.value = volume;
    source.connect(gain).connect(ZXW.audio.destination);
    var handle = ZXW.nextHandle++;
    ZXW.playing[handle] = source;
    source.onended = function() { delete ZXW.playing[handle]; };
    source.start();
    return handle;
  },
  zxw_stop_sound__deps: ['$ZXW'],
  zxw_stop_sound: function(handle) {
    var source = ZXW.playing[handle];
    if (source) { try { source.stop(); } catch (e) {} delete ZXW.playing[handle]; }
  },

  zxw_vibrate: function(ms) { if (navigator.vibrate) navigator.vibrate(ms); },
  zxw_open_link: function(ptr, length) {
    window.open(UTF8ToString(ptr, length), '_blank', 'noopener');
  },
  zxw_save_canvas: function(ptr, length) {
    var name = UTF8ToString(ptr, length).split('/').pop() || 'zandorix.png';
    Module['canvas'].toBlob(function(blob) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
    }, 'image/png');
  },
  zxw_persist__deps: ['$ZXW'],
  zxw_persist: function() { ZXW.persist(); },
  zxw_download_picture: function(request, ptr, length) {
    var url = UTF8ToString(ptr, length);
    var fail = function() { Module['_zxw_picture_arrived'](request, 0, 0, 0); };
    fetch(url).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.blob();
    }).then(function(blob) { return createImageBitmap(blob); }).then(function(bitmap) {
      var c = document.createElement('canvas');
      c.width = bitmap.width;
      c.height = bitmap.height;
      var g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      var pixels = g.getImageData(0, 0, c.width, c.height).data;
      var buffer = _malloc(pixels.length);
      HEAPU8.set(pixels, buffer);
      Module['_zxw_picture_arrived'](request, buffer, c.width, c.height);
      _free(buffer);
    }).catch(function(e) {
      console.warn('zandorix: picture ' + url + ': ' + e);
      fail();
    });
  },
  zxw_now_seconds: function() { return performance.now() / 1000; },
});
