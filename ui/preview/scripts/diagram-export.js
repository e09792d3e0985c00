// The diagram export: a drawn diagram as a PNG of the size the user picks (width and height keep the
// diagram's proportions) with rounded or square corners, the page's background behind it, saved
// through the picture viewer's save (POST /_export_image).
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic || window.__mdNewTabHost || window.__mdExportDiagram) return;
  var t = ui.t;
  var el = ui.el;
  var LARGEST = 8192;  // pixels on a side: well inside what a canvas can hold

  function naturalSize(svg) {
    var box = svg.viewBox && svg.viewBox.baseVal;
    if (box && box.width && box.height) return { width: box.width, height: box.height };
    var drawn = svg.getBoundingClientRect();
    return { width: drawn.width || 300, height: drawn.height || 150 };
  }

  function background() {
    var colour = getComputedStyle(document.body).backgroundColor;
    return !colour || colour === 'transparent' || colour === 'rgba(0, 0, 0, 0)' ? '#ffffff' : colour;
  }

  function roundedRect(context, width, height, radius) {
    context.beginPath();
    context.moveTo(radius, 0);
    context.arcTo(width, 0, width, height, radius);
    context.arcTo(width, height, 0, height, radius);
    context.arcTo(0, height, 0, 0, radius);
    context.arcTo(0, 0, width, 0, radius);
    context.closePath();
  }

  // The PNG data URL of the diagram drawn into width x height, centred with a margin.
  function render(svg, width, height, rounded) {
    var size = naturalSize(svg);
    var copy = svg.cloneNode(true);  // keeps its id: the diagram's own style rules name it
    copy.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
    copy.setAttribute('width', String(size.width));
    copy.setAttribute('height', String(size.height));
    copy.style.maxWidth = 'none';
    var picture = new Image();
    return new Promise(function (resolve, reject) {
      picture.onload = function () {
        var canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        var context = canvas.getContext('2d');
        var shorter = Math.min(width, height);
        roundedRect(context, width, height, rounded ? Math.max(4, Math.round(shorter * 0.04)) : 0);
        context.clip();
        context.fillStyle = background();
        context.fillRect(0, 0, width, height);
        var margin = Math.round(shorter * 0.04);
        var scale = Math.min((width - 2 * margin) / size.width, (height - 2 * margin) / size.height);
        var drawnWidth = size.width * scale;
        var drawnHeight = size.height * scale;
        context.drawImage(picture, (width - drawnWidth) / 2, (height - drawnHeight) / 2, drawnWidth, drawnHeight);
        try {
          resolve(canvas.toDataURL('image/png'));
        } catch (failure) {
          reject(failure);
        }
      };
      picture.onerror = function () { reject(new Error('the diagram could not be drawn')); };
      picture.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(new XMLSerializer().serializeToString(copy));
    });
  }

  function numberField(key, value) {
    var field = el('label', '__md_export_field');
    field.appendChild(el('span', '', t(key)));
    var input = el('input', '__md_input __md_number');
    input.type = 'number';
    input.min = '1';
    input.max = String(LARGEST);
    input.value = String(value);
    field.appendChild(input);
    return { field: field, input: input };
  }

  function cornerChoice(value, key, checked) {
    var option = el('label', '__md_export_corner');
    var radio = el('input');
    radio.type = 'radio';
    radio.name = '__md_export_corners';
    radio.value = value;
    radio.checked = checked;
    option.appendChild(radio);
    option.appendChild(el('span', '', t(key)));
    return option;
  }

  function clamp(value) { return Math.max(1, Math.min(LARGEST, Math.round(value) || 1)); }

  // The picture's size from the side the user typed: the diagram's proportions kept, both sides
  // within LARGEST (a side that would pass it makes the whole picture smaller).
  function sizeFrom(side, value, ratio) {
    var width = Math.max(1, Number(value) || 1) * (side === 'width' ? 1 : ratio);
    width = Math.min(width, LARGEST, LARGEST * ratio);
    return { width: clamp(width), height: clamp(width / ratio) };
  }

  // Asks for the size and the corners, then saves the PNG.
  function exportDiagram(svg) {
    var size = naturalSize(svg);
    var ratio = size.width / size.height;
    var chosen = sizeFrom('width', size.width * 2, ratio);
    var width = numberField('mermaid.exportWidth', chosen.width);
    var height = numberField('mermaid.exportHeight', chosen.height);
    var fields = { width: width.input, height: height.input };
    // The other side follows each key; the typed side shows the size the picture gets once the user
    // leaves it.
    Object.keys(fields).forEach(function (side) {
      var other = side === 'width' ? 'height' : 'width';
      fields[side].addEventListener('input', function () {
        chosen = sizeFrom(side, fields[side].value, ratio);
        fields[other].value = String(chosen[other]);
      });
      fields[side].addEventListener('change', function () { fields[side].value = String(chosen[side]); });
    });
    var corners = el('div', '__md_export_corners');
    corners.appendChild(el('span', '', t('mermaid.exportCorner')));
    var sharp = ui.stored('quelto-corner-style') === 'sharp';
    corners.appendChild(cornerChoice('rounded', 'mermaid.exportCornerRound', !sharp));
    corners.appendChild(cornerChoice('sharp', 'mermaid.exportCornerSharp', sharp));
    var body = el('div', '__md_export_image');
    [width.field, height.field, corners, el('div', '__md_dialog_hint', t('mermaid.exportHint'))]
      .forEach(function (node) { body.appendChild(node); });
    ui.dialog({
      name: 'diagram_export', titleKey: 'mermaid.exportImage', body: body,
      buttons: [{ key: 'common.cancel' }, { key: 'mermaid.exportAction', primary: true, run: function () {
        var w = chosen.width;
        var h = chosen.height;
        var rounded = body.querySelector('input[name="__md_export_corners"]:checked').value === 'rounded';
        render(svg, w, h, rounded).then(function (data) { return window.__mdSavePng(data, w, h); }, function (failure) {
          ui.toast(t('mermaid.exportFailed', { msg: String((failure && failure.message) || failure) }), 'error');
        });
      } }]
    });
  }
  window.__mdExportDiagram = exportDiagram;
})();
