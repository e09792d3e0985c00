// Modal dialogs with a title, a body and a row of buttons.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var el = ui.el;
  var label = ui.label;
  var button = ui.button;

  // options: { name, titleKey, body (a node), buttons: [{ key, primary, run }] }; a button's run may
  // return false to keep the dialog open. Resolves nothing: the caller acts in its buttons.
  function dialog(options) {
    var id = '__md_dialog_' + options.name;
    var old = document.getElementById(id);
    if (old) old.__mdClose();
    var overlay = el('div', '__md_overlay');
    overlay.id = id;
    var box = el('div', '__md_dialog');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    if (options.titleKey) box.appendChild(label(el('h2', '__md_dialog_title'), options.titleKey));
    if (options.body) box.appendChild(options.body);
    var row = el('div', '__md_dialog_buttons');
    (options.buttons || [{ key: 'common.close', primary: true }]).forEach(function (spec) {
      var node = label(button(spec.primary ? '__md_primary' : ''), spec.key);
      node.addEventListener('click', function () {
        if (!spec.run || spec.run() !== false) close();
      });
      row.appendChild(node);
    });
    box.appendChild(row);
    overlay.appendChild(box);
    overlay.addEventListener('mousedown', function (event) { if (event.target === overlay) close(); });
    var dropLayer = ui.pushLayer(close);
    var focusBefore = document.activeElement;
    function close() {
      dropLayer();
      if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
      if (options.onClose) options.onClose();
      if (focusBefore && focusBefore.focus) focusBefore.focus();
    }
    overlay.__mdClose = close;
    document.body.appendChild(overlay);
    var first = box.querySelector('input, .__md_primary');
    if (first) first.focus();
    return { root: box, close: close };
  }

  ui.dialog = dialog;
})();
