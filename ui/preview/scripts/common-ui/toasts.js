// Toasts: short notices in the page's corner, closed by a click or after a while.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var el = ui.el;

  function toast(text, kind, duration) {
    var box = document.getElementById('__md_toasts');
    if (!box) {
      box = el('div');
      box.id = '__md_toasts';
      document.body.appendChild(box);
    }
    var item = el('div', '__md_toast' + (kind ? ' __md_toast_' + kind : ''), text);
    item.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    box.appendChild(item);
    var timer = setTimeout(close, duration || (kind === 'error' ? 6000 : 3000));
    function close() {
      clearTimeout(timer);
      if (item.parentNode) item.parentNode.removeChild(item);
    }
    item.addEventListener('click', close);
    return { close: close };
  }
  // Other scripts call it when present: toast text, kind ("error", "success" or none).
  window.__mdToast = function (text, kind, duration) { return toast(String(text), kind, duration); };

  ui.toast = toast;
})();
