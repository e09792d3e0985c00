// The new-tab page of a placeholder tab: create a document in the offered folder, or pick one.
(function () {
  'use strict';
  var t = window.__t || function (key) { return key; };
  var dir = window.__mdNewTabDir || '';

  function post(message) { if (window.ipc) window.ipc.postMessage(message); }

  function element(tag, className, text) {
    var el = document.createElement(tag);
    if (className) el.className = className;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  var page = element('div');
  page.id = '__md_newtab';
  var card = element('div', '__md_newtab_card');
  card.appendChild(element('h1', null, t('tabs.newTab')));
  var row = element('div', '__md_newtab_row');
  var input = element('input');
  input.type = 'text';
  input.placeholder = t('tabs.newTabPlaceholder');
  input.spellcheck = false;
  var create = element('button', '__md_primary', t('newFile.create'));
  create.type = 'button';
  row.appendChild(input);
  row.appendChild(create);
  var where = element('div', '__md_newtab_dir', dir ? t('newFile.dirHint', { dir: dir }) : '');
  var error = element('div', '__md_newtab_error');
  error.setAttribute('role', 'alert');
  var pick = element('button', null, t('tabs.newTabOpen'));
  pick.type = 'button';
  if (dir) {
    card.appendChild(row);
    card.appendChild(where);
    card.appendChild(error);
  }
  card.appendChild(pick);
  page.appendChild(card);
  document.body.appendChild(page);

  var MESSAGES = { 400: 'newFile.invalid', 404: 'newFile.dirMissing', 409: 'newFile.exists' };

  function submit() {
    var name = input.value.trim();
    if (!name) { input.focus(); return; }
    create.disabled = true;
    error.textContent = '';
    fetch('/_fscreate', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ dir: dir, name: name, kind: 'file' })
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        if (response.ok && answer.path) { post('open:' + answer.path); return; }
        var key = MESSAGES[response.status] || 'newFile.createFailed';
        error.textContent = t(key, { dir: dir, msg: answer.error || String(response.status) });
      });
    }).catch(function (failure) {
      error.textContent = t('newFile.createFailed', { msg: String(failure && failure.message || failure) });
    }).then(function () { create.disabled = false; });
  }

  create.addEventListener('click', submit);
  input.addEventListener('keydown', function (event) { if (event.key === 'Enter') submit(); });
  pick.addEventListener('click', function () { post('pick-md-file'); });
  if (dir) input.focus();
})();
