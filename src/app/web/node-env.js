// Under node the program sees the real environment (XDG_CACHE_HOME, HOME, ...), as the native one does.
Module["preRun"] = (Module["preRun"] || []).concat([function () {
  for (var name in process.env) ENV[name] = process.env[name];
}]);
