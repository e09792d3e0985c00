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

  function submit() {
    var name = input.value.trim();
    if (!name) { input.focus(); return; }
    create.disabled = true;
    error.textContent = '';
    window.__mdUi.createMarkdownFile(dir, name).then(function (path) {
      post('open:' + path);
    }, function (failure) {
      error.textContent = failure.message;
    }).then(function () { create.disabled = false; });
  }

  create.addEventListener('click', submit);
  input.addEventListener('keydown', function (event) { if (event.key === 'Enter') submit(); });
  pick.addEventListener('click', function () { post('pick-md-file'); });
  if (dir) input.focus();
})();
