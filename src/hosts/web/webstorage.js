// Runs before the program on the page: the icons live in /icons, kept in the browser's
// IndexedDB, and the program starts in that folder once its contents have been read back.
// A save ends in a rename onto the icon's name (the file is written beside it first); that
// rename is the moment to store the folder and to hand the file to the page.
// The folder is read back as soon as the runtime's file system exists, while the program's
// code is still compiling, rather than once it is ready: the two waits overlap.
Module['preInit'] = Module['preInit'] || [];
Module['preInit'].push(function () {
  // The page reads and writes the stored icons through Module['FS'] by these names, which the
  // runtime's compilation would otherwise shorten.
  FS['readFile'] = FS.readFile;
  FS['writeFile'] = FS.writeFile;
  // The store as the page's start opened it, when it is open: the file system's reading back
  // then waits for no opening of its own.
  var opened = typeof window === 'object' && window['iconstore'];
  if (opened && opened.readyState === 'done' && !opened.error) IDBFS.dbs['/icons'] = opened.result;
  FS.mkdir('/icons');
  FS.mount(IDBFS, {}, '/icons');
  FS.chdir('/icons');
  addRunDependency('icons');
  FS.syncfs(true, function (error) {
    if (error) Module['printErr']('cannot read the stored icons: ' + error);
    removeRunDependency('icons');
  });
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    to = PATH_FS.resolve(to);
    if (to.indexOf('/icons/') !== 0) return;
    var name = to.slice(7);
    if (name.charAt(0) === '.') return;
    var bytes = FS.readFile(to);
    FS.syncfs(false, function (error) {
      if (Module['onsaved']) Module['onsaved'](name, bytes, error);
    });
  };
});
// The stored icons, for the page.
Module['storedicons'] = function () {
  return FS.readdir('/icons').filter(function (n) {
    return n.charAt(0) !== '.' && FS.isFile(FS.stat('/icons/' + n).mode);
  }).sort();
};
// Keeps a file in storage; done(error) follows once it is stored.
Module['storeicon'] = function (name, bytes, done) {
  FS.writeFile('/icons/' + name, bytes);
  FS.syncfs(false, done);
};
Module['removeicon'] = function (name, done) {
  FS.unlink('/icons/' + name);
  FS.syncfs(false, done);
};
