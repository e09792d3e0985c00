// The common UI's building blocks, the first part of window.__mdUi: texts of the language table,
// page-to-native messages, hooks of later parts, elements, local storage and the routes' answers.
(function () {
  'use strict';
  function t(key, values) { return window.__t ? window.__t(key, values) : key; }

  function post(message) {
    if (window.ipc) window.ipc.postMessage(message);
  }

  function hook(name) {
    return typeof window[name] === 'function' ? window[name] : null;
  }

  // ---- elements ----
  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  // Text and attributes from the language table, marked so that __applyI18n can translate them again.
  function label(node, key, values) {
    node.textContent = t(key, values);
    if (!values) node.setAttribute('data-i18n', key);
    return node;
  }
  function attr(node, name, key) {
    node.setAttribute(name, t(key));
    node.setAttribute('data-i18n-attr', name + ':' + key);
    return node;
  }

  function button(className, titleKey, text) {
    var node = el('button', className, text);
    node.type = 'button';
    if (titleKey) attr(node, 'title', titleKey);
    return node;
  }

  // A bar hidden until `set` shows it filled to a percentage; set(null) hides it again.
  function progressBar(className) {
    var bar = el('div', className);
    var fill = el('div');
    bar.appendChild(fill);
    bar.hidden = true;
    return {
      node: bar,
      set: function (percent) {
        bar.hidden = percent === null;
        fill.style.width = (percent || 0) + '%';
      }
    };
  }

  function chrome(node) {
    return !!(node.closest && node.closest('[id^="__md_"]'));
  }

  function editing() {
    var active = hook('__mdEditingActive');
    return !!(active && active());
  }

  // Every way out of the document goes through the editing modes' door, which saves the text first
  // and runs `go` once it is saved; a preview frame asks the page that owns its editor.
  function leave(go) {
    var owner = window.__mdUi;
    try { owner = window.top.__mdUi || owner; } catch (e) { /* another origin */ }
    var door = owner.hook('__mdEditDoor');
    if (door) door(go);
    else go();
  }
  // A style element of the page's own, added once under its id.
  function styleOnce(id, text) {
    if (document.getElementById(id)) return;
    var style = document.createElement('style');
    style.id = id;
    style.textContent = text;
    document.head.appendChild(style);
  }

  // ---- local storage: a page may find it unavailable, and then keeps nothing ----
  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }

  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* storage unavailable */ }
  }
  // ---- answers of the page's routes ----
  // A route's JSON answer: an unreadable body reads as {}, and a failure without an `error` of its
  // own gets "HTTP " and the status.
  function jsonAnswer(response) {
    return response.json().catch(function () { return {}; }).then(function (answer) {
      if (!response.ok && !answer.error) answer.error = 'HTTP ' + response.status;
      return answer;
    });
  }

  window.__mdUi = {
    t: t, post: post, hook: hook, el: el, label: label, attr: attr, button: button, progressBar: progressBar, chrome: chrome,
    editing: editing, leave: leave, styleOnce: styleOnce, stored: stored, store: store, jsonAnswer: jsonAnswer
  };
})();
