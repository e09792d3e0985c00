// The picture viewer: a click on an image or a drawn diagram of the document shows it full screen,
// fitted to the window; the wheel zooms around the pointer, dragging moves it, a double click
// switches between fitted and actual size. Its export button saves an image at its natural size and
// hands a diagram to the diagram export (its size and corners chosen first); both are saved as PNG
// where the user chooses.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdNewTabHost) return;
  var LEAST = 0.05;
  var MOST = 20;

  function failed(failure) {
    ui.toast(ui.t('mermaid.exportFailed', { msg: String((failure && failure.message) || failure) }), 'error');
  }

  // A PNG (a data URL) saved where the user chooses, through the local server.
  function savePng(data, width, height) {
    return fetch('/_export_image', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ data: data, width: width, height: height })
    }).then(function (response) {
      return response.json().catch(function () { return { ok: false, error: 'HTTP ' + response.status }; });
    }).then(function (answer) {
      if (answer.ok && answer.cancelled) return;
      if (answer.ok) ui.toast(ui.t('mermaid.exportDone', { path: answer.path }), 'success');
      else ui.toast(ui.t('mermaid.exportFailed', { msg: ui.errorText(answer.error) }), 'error');
    }, failed);
  }
  window.__mdSavePng = savePng;

  // The image as the page draws it, at its natural size.
  function exportImage(image) {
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
      failed(failure);
      return;
    }
    savePng(data, width, height);
  }

  // picture: { node (shown on the stage), width, height (its natural size), save (the export, or
  // none), ready (a promise: the natural size is known) }.
  function openPicture(picture) {
    var node = picture.node;
    node.classList.add('__md_viewer_img');
    var view = { scale: 1, x: 0, y: 0 };
    var percent = ui.el('span', '__md_viewer_zoom');
    var zoomOut = ui.button('__md_viewer_tool', 'mermaid.zoomOut', '\u2212');
    var zoomIn = ui.button('__md_viewer_tool', 'mermaid.zoomIn', '+');
    var fit = ui.label(ui.button('__md_viewer_tool'), 'mermaid.fit');
    var hint = ui.el('span', '__md_viewer_hint', [ui.t('mermaid.wheelZoom'), ui.t('mermaid.dragPan'),
      ui.t('mermaid.dblToggle'), ui.t('mermaid.escClose')].join(' \u00b7 '));
    var tools = [hint, zoomOut, percent, zoomIn, fit];
    if (picture.save && !window.__mdExportStatic) {  // an exported page has no server to save through
      var save = ui.label(ui.button('__md_viewer_tool __md_viewer_export'), 'mermaid.exportImage');
      save.addEventListener('click', picture.save);
      tools.push(save);
    }
    var shown = ui.viewer({ name: 'image', tools: tools, stage: node });
    var stage = shown.stage;

    function apply() {
      node.style.transform = 'translate(' + view.x + 'px,' + view.y + 'px) scale(' + view.scale + ')';
      percent.textContent = Math.round(view.scale * 100) + '%';
      stage.setAttribute('data-zoom', String(view.scale));
    }

    // Scales to `scale`, keeping the picture's point under (px, py) of the stage where it is.
    function zoomTo(scale, px, py) {
      scale = Math.min(MOST, Math.max(LEAST, scale));
      view.x = px - (px - view.x) * (scale / view.scale);
      view.y = py - (py - view.y) * (scale / view.scale);
      view.scale = scale;
      apply();
    }

    function fitted() {
      var width = picture.width() || 1;
      var height = picture.height() || 1;
      return Math.min(1, (stage.clientWidth - 32) / width, (stage.clientHeight - 32) / height);
    }

    function center(scale) {
      view.scale = scale;
      view.x = (stage.clientWidth - picture.width() * scale) / 2;
      view.y = (stage.clientHeight - picture.height() * scale) / 2;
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

    picture.ready.then(function () { center(fitted()); });
    return shown;
  }

  function openImage(source) {
    var image = ui.el('img');
    image.alt = source.alt || '';
    image.draggable = false;
    var loaded = new Promise(function (resolve) { image.addEventListener('load', resolve); });
    image.src = source.currentSrc || source.src;
    return openPicture({
      node: image, ready: loaded, save: function () { exportImage(image); },
      width: function () { return image.naturalWidth; }, height: function () { return image.naturalHeight; }
    });
  }
  window.__mdOpenImageViewer = openImage;

  // The drawn diagram's picture: its SVG at the size its view box gives it.
  function openDiagram(figure) {
    var svg = figure.querySelector('svg');
    var box = svg.viewBox && svg.viewBox.baseVal;
    var drawn = svg.getBoundingClientRect();
    var width = box && box.width ? box.width : drawn.width;
    var height = box && box.height ? box.height : drawn.height;
    var copy = svg.cloneNode(true);  // keeps its id: the diagram's own style rules name it
    copy.setAttribute('width', String(width));
    copy.setAttribute('height', String(height));
    copy.style.maxWidth = 'none';
    return openPicture({
      node: copy, ready: Promise.resolve(),
      save: window.__mdExportDiagram && function () { window.__mdExportDiagram(svg); },
      width: function () { return width; }, height: function () { return height; }
    });
  }

  document.addEventListener('click', function (event) {
    var target = event.target;
    if (!target || !target.closest || event.defaultPrevented || ui.editing() || target.closest('a[href]')) return;
    // A diagram's SVG carries an id of the page's own: the figure decides whether it is the document's.
    var figure = target.closest('.__md_mermaid');
    if (figure && figure.querySelector('svg') && !ui.chrome(figure)) {
      event.preventDefault();
      openDiagram(figure);
      return;
    }
    if (target.nodeName !== 'IMG' || ui.chrome(target) || !target.complete || !target.naturalWidth) return;
    event.preventDefault();
    openImage(target);
  });
  document.addEventListener('mouseover', function (event) {
    var figure = event.target && event.target.closest && event.target.closest('.__md_mermaid');
    if (figure && !figure.title && !ui.editing()) ui.attr(figure, 'title', 'mermaid.open');
  });
})();
