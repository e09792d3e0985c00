// The layer stack: open menus, dialogs, viewers and bars, closed by Esc from the top down.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var layers = [];
  function pushLayer(close) {
    var layer = { close: close };
    layers.push(layer);
    return function () {
      var at = layers.indexOf(layer);
      if (at >= 0) layers.splice(at, 1);
    };
  }

  // Closes the topmost layer; false when none is open.
  function closeTopLayer() {
    var layer = layers[layers.length - 1];
    if (!layer) return false;
    layer.close();
    return true;
  }

  ui.pushLayer = pushLayer;
  ui.closeTopLayer = closeTopLayer;
})();
