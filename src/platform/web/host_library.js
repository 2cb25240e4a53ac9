// host_library: the page's side of the web backend, linked into the module (emcc --js-library).
// Module.webHost is the page's host object (the page's host.js); the run is suspended while it waits.
mergeInto(LibraryManager.library, {
  // A frame is ready: the page shows it `delayMs` from now, its deadline, and the run goes on after that.
  // `shownHeight`: the screen pixels the look's picture is shown at, 0 for the flat screen.
  flamecube_web_present: function (rgba, width, height, shownHeight, delayMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['webHost'].present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, shownHeight, delayMs,
        wakeUp);
    });
  },
  // What the canvas shows, replaced at once (the text screen while the final wait idles).
  flamecube_web_show: function (rgba, width, height, shownHeight) {
    Module['webHost'].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, shownHeight);
  },
  // A setting the page keeps for its next visit (the CRT look's mode and mask).
  flamecube_web_remember: function (key, value) {
    Module['webHost'].remember(UTF8ToString(key), UTF8ToString(value));
  },
  // The final wait polls again after a short while.
  flamecube_web_idle: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['webHost'].idle(wakeUp);
    });
  },
  // The player paused or resumed: the page holds its waits and its music.
  flamecube_web_paused: function (paused) {
    Module['webHost'].paused(paused !== 0);
  },
  // A place moved to is reached: the music goes on from `frame` of the run, at the audio's rate.
  flamecube_web_arrived: function (frame) {
    Module['webHost'].arrived(frame);
  },
  // The player's volume and mute as the gain the music plays at.
  flamecube_web_gain: function (gain) {
    Module['webHost'].gain(gain);
  },
});
