// Menus and submenus at a point of the page, walked with the arrow keys.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var el = ui.el;
  var label = ui.label;
  var button = ui.button;

  // items: { key, values, run, checked, disabled, swatch, items } or '-' for a separator. A menu closes
  // on a choice, a click outside, Esc, blur or scrolling; submenus open beside their entry.
  var openMenus = [];

  function closeMenus(fromLevel) {
    while (openMenus.length > (fromLevel || 0)) {
      var menu = openMenus.pop();
      if (menu.parentNode) menu.parentNode.removeChild(menu);
      menu.__mdDropLayer();
    }
  }

  function place(node, x, y, avoidLeft) {
    var box = node.getBoundingClientRect();
    var left = x + box.width + 4 > innerWidth ? (avoidLeft !== undefined ? avoidLeft - box.width : innerWidth - box.width - 4) : x;
    node.style.left = Math.max(4, left) + 'px';
    node.style.top = Math.max(4, Math.min(y, innerHeight - box.height - 4)) + 'px';
  }

  function menuEntry(item, level) {
    var entry = button('__md_menu_item');
    entry.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemradio');
    if (item.checked !== undefined) entry.setAttribute('aria-checked', item.checked ? 'true' : 'false');
    if (item.swatch !== undefined) {
      var dot = el('span', '__md_swatch');
      if (item.swatch) dot.style.setProperty('--tab-color', item.swatch);
      entry.appendChild(dot);
    }
    entry.appendChild(label(el('span', '__md_menu_label'), item.key, item.values));
    if (item.items) {
      entry.classList.add('__md_menu_parent');
      entry.setAttribute('aria-haspopup', 'menu');
    }
    entry.disabled = !!item.disabled;
    function openSub() {
      closeMenus(level + 1);
      if (!item.items) return;
      var box = entry.getBoundingClientRect();
      openMenu(item.items, box.right - 2, box.top - 4, level + 1, box.left + 2);
    }
    entry.addEventListener('mouseenter', function () { if (!item.disabled) openSub(); });
    entry.addEventListener('click', function () {
      if (item.disabled) return;
      if (item.items) { openSub(); focusFirst(openMenus[level + 1]); return; }
      closeMenus();
      if (item.run) item.run();
    });
    return entry;
  }

  function focusFirst(menu) {
    var first = menu && menu.querySelector('button:not([disabled])');
    if (first) first.focus();
  }

  function openMenu(items, x, y, level, avoidLeft) {
    level = level || 0;
    closeMenus(level);
    var menu = el('div', '__md_menu');
    menu.id = level ? '__md_menu_' + level : '__md_menu';
    menu.setAttribute('role', 'menu');
    var pendingSeparator = false;
    items.forEach(function (item) {
      if (item === '-') { pendingSeparator = menu.firstChild !== null; return; }
      if (pendingSeparator) menu.appendChild(el('hr'));
      pendingSeparator = false;
      menu.appendChild(menuEntry(item, level));
    });
    document.body.appendChild(menu);
    place(menu, x, y, avoidLeft);
    menu.__mdDropLayer = ui.pushLayer(function () { closeMenus(level); });
    openMenus.push(menu);
    return menu;
  }

  document.addEventListener('mousedown', function (event) {
    if (!openMenus.length) return;
    for (var i = 0; i < openMenus.length; i++) if (openMenus[i].contains(event.target)) return;
    closeMenus();
  }, true);
  window.addEventListener('blur', function () { closeMenus(); });
  window.addEventListener('resize', function () { closeMenus(); });

  // Arrow keys move within the open menus; Right and Enter open a submenu, Left leaves it.
  document.addEventListener('keydown', function (event) {
    if (!openMenus.length) return;
    var menu = openMenus[openMenus.length - 1];
    var entries = Array.prototype.slice.call(menu.querySelectorAll('button:not([disabled])'));
    var at = entries.indexOf(document.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      var step = event.key === 'ArrowDown' ? 1 : -1;
      var next = entries[(at + step + entries.length) % entries.length] || entries[0];
      if (next) next.focus();
    } else if (event.key === 'ArrowRight' && at >= 0 && entries[at].classList.contains('__md_menu_parent')) {
      event.preventDefault();
      entries[at].click();
    } else if (event.key === 'ArrowLeft' && openMenus.length > 1) {
      event.preventDefault();
      closeMenus(openMenus.length - 1);
    }
  });

  ui.menu = openMenu;
  ui.closeMenus = closeMenus;
})();
