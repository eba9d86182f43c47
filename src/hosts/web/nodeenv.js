// Runs before the program under node: the program's environment and file-creation mask are
// node's, as they would be for a native program.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
  Module['_umask'](process.umask());
});
