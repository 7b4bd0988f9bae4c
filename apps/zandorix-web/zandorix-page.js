// The page around the game: the query becomes the command line, the data folder lives in the
// browser's storage (IndexedDB, one device per browser profile), the fonts load before the
// first frame, and window.zandorix lets tests and tools read the game.
(function() {
  'use strict';
  var args = ['--headless'];
  new URLSearchParams(location.search).forEach(function(value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  var status = document.getElementById('zandorix-status');
  var fonts = [
    new FontFace('ZandorixSans', 'url(fonts/DejaVuSans.ttf)'),
    new FontFace('ZandorixSans', 'url(fonts/DejaVuSans-Bold.ttf)', {weight: 'bold'}),
  ];
  // What the game writes into its data folder (preferences, the device identity) reaches the
  // browser's storage a moment later: every closed file or rename there schedules a save.
  var storage = {dirty: false, saving: false, timer: 0};
  function save() {
    var FS = window.Module.FS;
    storage.timer = 0;
    if (storage.saving) { storage.timer = setTimeout(save, 100); return; }
    storage.dirty = false;
    storage.saving = true;
    FS.syncfs(false, function(err) {
      storage.saving = false;
      if (err) console.warn('zandorix: saving to browser storage failed', err);
    });
  }
  function changed() {
    storage.dirty = true;
    if (!storage.timer) storage.timer = setTimeout(save, 50);
  }
  function watchWrites(FS) {
    var close = FS.close, rename = FS.rename, unlink = FS.unlink;
    var inData = function(p) { return typeof p === 'string' && p.indexOf('/zandorix/') === 0; };
    FS.close = function(stream) {
      var result = close.apply(this, arguments);
      if (stream && inData(stream.path) && (stream.flags & 3) !== 0) changed();
      return result;
    };
    FS.rename = function(from, to) {
      var result = rename.apply(this, arguments);
      if (inData(from) || inData(to)) changed();
      return result;
    };
    FS.unlink = function(p) {
      var result = unlink.apply(this, arguments);
      if (inData(p)) changed();
      return result;
    };
  }
  window.Module = {
    canvas: document.getElementById('zandorix-canvas'),
    arguments: args,
    zandorixPersist: function() { if (!storage.saving) changed(); },
    preRun: [function() {
      var M = window.Module;
      M.addRunDependency('zandorix-storage');
      M.FS.mkdir('/zandorix');
      M.FS.mount(M.FS.filesystems.IDBFS, {}, '/zandorix');
      M.FS.syncfs(true, function(err) {
        if (err) console.warn('zandorix: browser storage unreadable, starting afresh', err);
        M.removeRunDependency('zandorix-storage');
      });
      watchWrites(M.FS);
      M.addRunDependency('zandorix-fonts');
      Promise.all(fonts.map(function(f) { return f.load(); })).then(function(loaded) {
        loaded.forEach(function(f) { document.fonts.add(f); });
      }).catch(function(e) {
        console.warn('zandorix: fonts did not load', e);
      }).then(function() { M.removeRunDependency('zandorix-fonts'); });
    }],
    postRun: [function() {
      window.zandorix.ready = true;
      if (status) status.remove();
    }],
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); },
  };
  // Both answer null until the game has started.
  window.zandorix = {
    ready: false,
    report: function() {
      var M = window.Module;
      return this.ready ? JSON.parse(M.UTF8ToString(M._zandorix_report())) : null;
    },
    stats: function() {
      var M = window.Module;
      if (!this.ready) return null;
      var s = JSON.parse(M.UTF8ToString(M._zandorix_stats()));
      s.first_frame_ms = M.zandorixFirstFrameMs || null;
      return s;
    },
    // True once everything written so far is in the browser's storage.
    stored: function() { return !storage.dirty && !storage.saving && !storage.timer; },
  };
})();
