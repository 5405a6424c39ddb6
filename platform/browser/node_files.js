// Under node (the tests and benchmarks of the WebAssembly build), a program sees the host's
// files as a native one does: each folder at the top of the host's file system is mounted at the
// same place, and the program starts in node's current folder. In a page this does nothing: the
// page hands the program its archive itself.
if (typeof process == 'object' && typeof process.versions == 'object' && typeof process.versions.node == 'string' &&
    typeof window == 'undefined') {
  // This compiler's runtime would fetch() the .wasm file through a URL, which node cannot do
  // with a file name: it is read here instead.
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
  // The program's name, as its messages give it: the file's, without the .js.
  Module['thisProgram'] = __filename.replace(/\.js$/, '');
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    var fs = require('fs');
    fs.readdirSync('/').forEach(function (name) {
      var path = '/' + name;
      if (name == 'dev' || name == 'proc' || !fs.statSync(path).isDirectory()) return;
      try {
        FS.mkdir(path);
      } catch (e) {
        // The folder is there already (/tmp, /home): mounting over it hides the empty one.
      }
      FS.mount(NODEFS, {root: path}, path);
    });
    FS.chdir(process.cwd());
  });
}
