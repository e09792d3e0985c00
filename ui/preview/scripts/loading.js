// The loading page of a tab whose document still renders: a working title bar and tab strip, and a
// poll of the page's own address until the document is ready, which then reloads into it.
(function () {
  'use strict';
  function post(message) { if (window.ipc) window.ipc.postMessage(message); }

  function bind(id, event, handler) {
    var el = document.getElementById(id);
    if (el) el.addEventListener(event, handler);
  }
  bind('__md_tb_min', 'click', function () { post('titlebar:min'); });
  bind('__md_tb_max', 'click', function () { post('titlebar:max'); });
  bind('__md_tb_close', 'click', function () { post('titlebar:close'); });
  bind('__md_tb_drag', 'mousedown', function (event) { if (event.button === 0) post('titlebar:drag'); });
  bind('__md_tabstrip', 'click', function (event) {
    var tab = event.target.closest && event.target.closest('.__md_tab');
    if (!tab) return;
    var id = tab.getAttribute('data-id');
    post((event.target.classList.contains('__md_tab_x') ? 'tab-close:' : 'tab-activate:') + id);
  });

  var params = new URLSearchParams(location.search);
  var ownTab = params.get('tab');
  var marks = 0;
  var marker = setInterval(function () {
    var strip = document.getElementById('__md_tabstrip');
    if (strip && ownTab !== null) {
      Array.prototype.forEach.call(strip.querySelectorAll('.__md_tab'), function (tab) {
        tab.classList.toggle('__md_tab_active', tab.getAttribute('data-id') === ownTab);
      });
    }
    if (++marks >= 40) clearInterval(marker);
  }, 100);

  params.set('probe', '1');
  var probeUrl = location.pathname + '?' + params.toString();
  var polls = 0;
  function poll() {
    if (polls++ >= 900) return;
    fetch(probeUrl, { cache: 'no-store' }).then(function (response) { return response.text(); }).then(function (text) {
      if (text.trim() === '1') {
        try { sessionStorage.setItem('__md_boot_cover', '1'); } catch (e) { /* storage unavailable */ }
        location.reload();
      } else {
        setTimeout(poll, 400);
      }
    }, function () { setTimeout(poll, 800); });
  }
  poll();
})();
