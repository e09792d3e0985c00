// The full-screen viewer that tables and images open in.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var el = ui.el;
  var button = ui.button;
  var root = document.documentElement;

  // options: { name, tools: [nodes], stage (a node), onClose }; returns { root, stage, close }.
  function viewer(options) {
    var existing = document.getElementById('__md_viewer');
    if (existing) existing.__mdClose();
    var overlay = el('div', '__md_viewer __md_viewer_' + options.name);
    overlay.id = '__md_viewer';
    var bar = el('div', '__md_viewer_bar');
    (options.tools || []).forEach(function (tool) { bar.appendChild(tool); });
    var close = button('__md_viewer_close', 'common.close', '\u00d7');
    bar.appendChild(close);
    overlay.appendChild(bar);
    var stage = el('div', '__md_viewer_stage');
    if (options.stage) stage.appendChild(options.stage);
    overlay.appendChild(stage);
    var dropLayer = ui.pushLayer(shut);
    function shut() {
      dropLayer();
      if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
      root.classList.remove('__md_viewer_open');
      if (options.onClose) options.onClose();
    }
    overlay.__mdClose = shut;
    close.addEventListener('click', shut);
    document.body.appendChild(overlay);
    root.classList.add('__md_viewer_open');
    close.focus();
    return { root: overlay, stage: stage, close: shut };
  }

  ui.viewer = viewer;
})();
