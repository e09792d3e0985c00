// The image viewer: a click on an image of the document shows it full screen, fitted to the window;
// the wheel zooms around the pointer, dragging moves it, a double click switches between fitted and
// actual size.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdNewTabHost) return;
  var LEAST = 0.05;
  var MOST = 20;

  // The image as the page draws it, at its natural size, saved as PNG where the user chooses.
  function exportPng(image) {
    var width = image.naturalWidth || 300;
    var height = image.naturalHeight || 150;
    var data;
    try {
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').drawImage(image, 0, 0, width, height);
      data = canvas.toDataURL('image/png');  // throws for an image of another origin
    } catch (failure) {
      ui.toast(ui.t('mermaid.exportFailed', { msg: String((failure && failure.message) || failure) }), 'error');
      return;
    }
    fetch('/_export_image', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ data: data, width: width, height: height })
    }).then(function (response) {
      return response.json().catch(function () { return { ok: false, error: 'HTTP ' + response.status }; });
    }).then(function (answer) {
      if (answer.ok && answer.cancelled) return;
      if (answer.ok) ui.toast(ui.t('mermaid.exportDone', { path: answer.path }), 'success');
      else ui.toast(ui.t('mermaid.exportFailed', { msg: answer.error || '' }), 'error');
    }, function (failure) {
      ui.toast(ui.t('mermaid.exportFailed', { msg: String((failure && failure.message) || failure) }), 'error');
    });
  }

  function openImage(source) {
    var image = ui.el('img', '__md_viewer_img');
    image.alt = source.alt || '';
    image.draggable = false;
    var view = { scale: 1, x: 0, y: 0 };
    var percent = ui.el('span', '__md_viewer_zoom');
    var zoomOut = ui.button('__md_viewer_tool', 'mermaid.zoomOut', '\u2212');
    var zoomIn = ui.button('__md_viewer_tool', 'mermaid.zoomIn', '+');
    var fit = ui.label(ui.button('__md_viewer_tool'), 'mermaid.fit');
    var hint = ui.el('span', '__md_viewer_hint', [ui.t('mermaid.wheelZoom'), ui.t('mermaid.dragPan'),
      ui.t('mermaid.dblToggle'), ui.t('mermaid.escClose')].join(' \u00b7 '));
    var tools = [hint, zoomOut, percent, zoomIn, fit];
    if (!window.__mdExportStatic) {  // an exported page has no server to save through
      var save = ui.label(ui.button('__md_viewer_tool'), 'mermaid.exportImage');
      save.addEventListener('click', function () { exportPng(image); });
      tools.push(save);
    }
    var shown = ui.viewer({ name: 'image', tools: tools, stage: image });
    var stage = shown.stage;

    function apply() {
      image.style.transform = 'translate(' + view.x + 'px,' + view.y + 'px) scale(' + view.scale + ')';
      percent.textContent = Math.round(view.scale * 100) + '%';
      stage.setAttribute('data-zoom', String(view.scale));
    }

    // Scales to `scale`, keeping the image point under (px, py) of the stage where it is.
    function zoomTo(scale, px, py) {
      scale = Math.min(MOST, Math.max(LEAST, scale));
      view.x = px - (px - view.x) * (scale / view.scale);
      view.y = py - (py - view.y) * (scale / view.scale);
      view.scale = scale;
      apply();
    }

    function fitted() {
      var width = image.naturalWidth || 1;
      var height = image.naturalHeight || 1;
      return Math.min(1, (stage.clientWidth - 32) / width, (stage.clientHeight - 32) / height);
    }

    function center(scale) {
      view.scale = scale;
      view.x = (stage.clientWidth - image.naturalWidth * scale) / 2;
      view.y = (stage.clientHeight - image.naturalHeight * scale) / 2;
      apply();
    }

    function zoomBy(factor) { zoomTo(view.scale * factor, stage.clientWidth / 2, stage.clientHeight / 2); }

    zoomIn.addEventListener('click', function () { zoomBy(1.25); });
    zoomOut.addEventListener('click', function () { zoomBy(0.8); });
    fit.addEventListener('click', function () { center(fitted()); });
    stage.addEventListener('wheel', function (event) {
      event.preventDefault();
      var box = stage.getBoundingClientRect();
      zoomTo(view.scale * Math.pow(1.0015, -event.deltaY), event.clientX - box.left, event.clientY - box.top);
    }, { passive: false });
    stage.addEventListener('dblclick', function () {
      var fit = fitted();
      center(Math.abs(view.scale - fit) < 0.001 ? 1 : fit);
    });
    stage.addEventListener('mousedown', function (event) {
      if (event.button !== 0) return;
      event.preventDefault();
      var from = { x: event.clientX - view.x, y: event.clientY - view.y };
      stage.classList.add('__md_dragging');
      function move(step) {
        view.x = step.clientX - from.x;
        view.y = step.clientY - from.y;
        apply();
      }
      function up() {
        stage.classList.remove('__md_dragging');
        document.removeEventListener('mousemove', move);
        document.removeEventListener('mouseup', up);
      }
      document.addEventListener('mousemove', move);
      document.addEventListener('mouseup', up);
    });

    image.addEventListener('load', function () { center(fitted()); });
    image.src = source.currentSrc || source.src;
    return shown;
  }
  window.__mdOpenImageViewer = openImage;

  document.addEventListener('click', function (event) {
    var image = event.target;
    if (!image || image.nodeName !== 'IMG' || event.defaultPrevented || ui.chrome(image) || ui.editing()) return;
    if (image.closest('a[href]') || !image.complete || !image.naturalWidth) return;
    event.preventDefault();
    openImage(image);
  });
})();
