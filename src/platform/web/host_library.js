// host_library: the page's side of the web backend, linked into the module (emcc --js-library).
// Module.webHost is the page's host object (page.js); the run is suspended while it waits.
mergeInto(LibraryManager.library, {
  // A frame is ready: the page shows it at its deadline, and the run goes on after that.
  flamecube_web_present: function (rgba, width, height) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['webHost'].present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, wakeUp);
    });
  },
  // What the canvas shows, replaced at once (the text screen while the final wait idles).
  flamecube_web_show: function (rgba, width, height) {
    Module['webHost'].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  // The final wait polls again after a short while.
  flamecube_web_idle: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['webHost'].idle(wakeUp);
    });
  },
});
