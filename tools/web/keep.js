// Keeps the runtime helpers SDL's audio calls from its own JavaScript (resuming
// the audio context at the first touch, and calling back into the module).
mergeInto(LibraryManager.library, {
  cm_web_keep__deps: ['$autoResumeAudioContext', '$dynCall'],
  cm_web_keep: function () {},
});
