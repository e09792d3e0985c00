// Diary: a toolbar button that opens a calendar of the diary folder. Days with an entry carry a dot;
// a click opens the entry for editing, and an empty day is created from the template on a second
// click, with the create button or with Enter. Runs through the `quelto` SDK only.
var DEFAULT_DIR = '~/Documents/Diary';
var DEFAULT_PATTERN = 'YYYY-MM-DD.md';
var DEFAULT_TEMPLATE = '# {{date}}\n\n';
var MARGIN = 8;
var DRAG_THRESHOLD = 3;

var t = quelto.t;
var chinese = String(quelto.lang()).indexOf('zh') === 0;
var WEEKDAYS = chinese ? ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六']
  : ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
var SHORT_DAYS = chinese ? ['日', '一', '二', '三', '四', '五', '六'] : ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];
var FIRST_WEEKDAY = chinese ? 1 : 0;

var today = new Date();
var view = { year: today.getFullYear(), month: today.getMonth() };
var entries = {};  // "YYYY-MM-DD" -> file name
var selected = null;
var panel = null;
var toolbarButton = null;

// ---- settings ----
function setting(key, fallback) {
  var value = quelto.setting.get(key);
  return typeof value === 'string' && value.trim() !== '' ? value : fallback;
}
function diaryDir() { return setting('diaryDir', DEFAULT_DIR); }
function filePattern() { return setting('filePattern', DEFAULT_PATTERN); }
function template() {
  var value = quelto.setting.get('template');
  return typeof value === 'string' ? value : DEFAULT_TEMPLATE;
}

// ---- dates and file names ----
function pad(number) { return (number < 10 ? '0' : '') + number; }
function isoDate(year, month, day) { return year + '-' + pad(month + 1) + '-' + pad(day); }
function weekdayName(year, month, day) { return WEEKDAYS[new Date(year, month, day).getDay()]; }

var TOKENS = /YYYY|MM|DD|dddd/g;

function fileName(year, month, day) {
  return filePattern().replace(TOKENS, function (token) {
    if (token === 'YYYY') return String(year);
    if (token === 'MM') return pad(month + 1);
    if (token === 'DD') return pad(day);
    return weekdayName(year, month, day);
  });
}

// The pattern as a regular expression that reads the date back out of a file name.
function patternExpression() {
  var order = [];
  var source = '';
  var last = 0;
  var pattern = filePattern();
  pattern.replace(TOKENS, function (token, at) {
    source += pattern.slice(last, at).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    last = at + token.length;
    order.push(token);
    source += token === 'YYYY' ? '(\\d{4})' : token === 'dddd' ? '([^/\\\\]+?)' : '(\\d{2})';
    return token;
  });
  source += pattern.slice(last).replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return { expression: new RegExp('^' + source + '$'), order: order };
}

function dateOfName(name, reader) {
  var match = reader.expression.exec(name);
  if (!match) return null;
  var parts = {};
  reader.order.forEach(function (token, index) { parts[token] = match[index + 1]; });
  if (!parts.YYYY || !parts.MM || !parts.DD) return null;
  return parts.YYYY + '-' + parts.MM + '-' + parts.DD;
}

function entryPath(year, month, day) { return quelto.fs.join(diaryDir(), fileName(year, month, day)); }

// The folder is listed afresh whenever the panel opens or changes.
function loadEntries() {
  var dir = diaryDir();
  return quelto.fs.exists(dir).then(function (exists) {
    if (!exists) return { ok: true, items: [], missing: true };
    return quelto.fs.list(dir);
  }).then(function (reply) {
    entries = {};
    if (!reply.ok) return reply;
    var reader = patternExpression();
    reply.items.forEach(function (item) {
      var date = !item.isDir && dateOfName(item.name, reader);
      if (date) entries[date] = item.name;
    });
    return reply;
  });
}

// ---- creating and opening ----
function openEntry(path) {
  return quelto.open(path, { edit: true, line: 2 }).then(function (reply) {
    if (!reply.ok) quelto.toast(t('openFailed') + ': ' + reply.error, { kind: 'error' });
    return reply;
  });
}

function createEntry(year, month, day) {
  var date = isoDate(year, month, day);
  var text = template().split('{{date}}').join(date).split('{{weekday}}').join(weekdayName(year, month, day));
  return quelto.fs.ensure(entryPath(year, month, day), text).then(function (reply) {
    if (!reply.ok) {
      quelto.toast(t('ensureFailed') + ': ' + reply.error, { kind: 'error' });
      return reply;
    }
    entries[date] = fileName(year, month, day);
    render();
    return openEntry(reply.path);
  });
}

function openExisting(date) {
  return openEntry(quelto.fs.join(diaryDir(), entries[date]));
}

// ---- the panel ----
function element(tag, className, text) {
  var node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(className, text, title, onClick) {
  var node = element('button', className, text);
  node.type = 'button';
  if (title) {
    node.title = title;
    node.setAttribute('aria-label', title);
  }
  node.addEventListener('click', function (event) {
    event.preventDefault();
    onClick(event);
  });
  return node;
}

function monthTitle() {
  return chinese ? view.year + ' 年 ' + (view.month + 1) + ' 月' : view.year + '-' + pad(view.month + 1);
}

function shiftMonth(by) {
  var date = new Date(view.year, view.month + by, 1);
  view = { year: date.getFullYear(), month: date.getMonth() };
  render();
}

function dayCell(year, month, day) {
  var date = isoDate(year, month, day);
  var has = Object.prototype.hasOwnProperty.call(entries, date);
  var cell = button('md-diary-day', String(day), has ? t('calHas', { date: date }) : t('calNew', { date: date }), function () {
    if (has) return openExisting(date);
    if (selected === date) return createEntry(year, month, day);
    selected = date;
    render();
  });
  cell.setAttribute('data-date', date);
  if (has) cell.classList.add('md-diary-has');
  if (date === isoDate(today.getFullYear(), today.getMonth(), today.getDate())) cell.classList.add('md-diary-today');
  if (date === selected) cell.classList.add('md-diary-selected');
  return cell;
}

function grid() {
  var box = element('div', 'md-diary-grid');
  for (var i = 0; i < 7; i++) box.appendChild(element('span', 'md-diary-weekday', SHORT_DAYS[(i + FIRST_WEEKDAY) % 7]));
  var lead = (new Date(view.year, view.month, 1).getDay() - FIRST_WEEKDAY + 7) % 7;
  for (var blank = 0; blank < lead; blank++) box.appendChild(element('span', 'md-diary-blank'));
  var days = new Date(view.year, view.month + 1, 0).getDate();
  for (var day = 1; day <= days; day++) box.appendChild(dayCell(view.year, view.month, day));
  return box;
}

function selectedParts() {
  var parts = selected.split('-');
  return [Number(parts[0]), Number(parts[1]) - 1, Number(parts[2])];
}

function createSelected() {
  if (!selected || entries[selected]) return;
  var parts = selectedParts();
  createEntry(parts[0], parts[1], parts[2]);
}

function settingsRow() {
  var row = element('div', 'md-diary-settings');
  var input = element('input', 'md-diary-dir');
  input.type = 'text';
  input.value = diaryDir();
  input.placeholder = DEFAULT_DIR;
  input.setAttribute('aria-label', t('diaryDir'));
  function save() {
    var value = input.value.trim() || DEFAULT_DIR;
    input.value = value;
    quelto.setting.set('diaryDir', value).then(function (reply) {
      if (!reply.ok) return quelto.toast(reply.error, { kind: 'error' });
      return loadEntries().then(function (listing) {
        quelto.toast(listing.missing ? t('dirMissing') : t('dirSaved'));
        render();
      });
    });
  }
  input.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    event.stopPropagation();
    save();
  });
  row.appendChild(input);
  row.appendChild(button('md-diary-action', t('calBrowse'), '', function () {
    quelto.pickDir({ title: t('pickDirTitle') }).then(function (folder) {
      if (folder) input.value = folder;
    }, function () { quelto.toast(t('browseUnsupported'), { kind: 'error' }); });
  }));
  row.appendChild(button('md-diary-action', t('calSave'), '', save));
  row.appendChild(button('md-diary-action', t('calResetDefault'), '', function () {
    input.value = DEFAULT_DIR;
    save();
  }));
  return row;
}

var settingsOpen = false;

function render() {
  if (!panel) return;
  var body = panel.querySelector('.md-diary-body');
  body.textContent = '';
  panel.querySelector('.md-diary-title').textContent = monthTitle();
  body.appendChild(grid());
  var actions = element('div', 'md-diary-actions');
  actions.appendChild(button('md-diary-action md-diary-today-button', t('calToday'), '', function () {
    createEntry(today.getFullYear(), today.getMonth(), today.getDate());
  }));
  if (selected && !entries[selected]) {
    actions.appendChild(button('md-diary-action md-diary-create', t('calNew', { date: selected }), '', createSelected));
  }
  body.appendChild(actions);
  if (settingsOpen) body.appendChild(settingsRow());
  body.appendChild(element('div', 'md-diary-hint', t('calHint')));
}

// ---- placing and dragging ----
function topLimit() {
  var bottom = 0;
  ['__md_titlebar', '__md_tabstrip'].forEach(function (id) {
    var node = document.getElementById(id);
    if (node) bottom = Math.max(bottom, node.getBoundingClientRect().bottom);
  });
  return bottom + MARGIN;
}

function placeAt(left, top) {
  var width = panel.offsetWidth;
  var height = panel.offsetHeight;
  left = Math.min(Math.max(left, MARGIN), Math.max(MARGIN, window.innerWidth - width - MARGIN));
  top = Math.min(Math.max(top, topLimit()), Math.max(topLimit(), window.innerHeight - height - MARGIN));
  panel.style.left = Math.round(left) + 'px';
  panel.style.top = Math.round(top) + 'px';
  return { left: Math.round(left), top: Math.round(top) };
}

// Right-aligned under the toolbar button.
function placeDefault() {
  var anchor = toolbarButton && toolbarButton.getBoundingClientRect();
  if (!anchor || !anchor.width) return placeAt(window.innerWidth - panel.offsetWidth - MARGIN, topLimit());
  return placeAt(anchor.right - panel.offsetWidth, anchor.bottom + 6);
}

function placeStored() {
  var stored = String(quelto.setting.get('panelPos') || '').split(',');
  var left = parseInt(stored[0], 10);
  var top = parseInt(stored[1], 10);
  if (stored.length === 2 && !isNaN(left) && !isNaN(top)) placeAt(left, top);
  else placeDefault();
}

function draggable(header) {
  header.addEventListener('pointerdown', function (event) {
    if (event.button !== 0 || event.target.closest('button')) return;
    var startX = event.clientX;
    var startY = event.clientY;
    var origin = { left: panel.offsetLeft, top: panel.offsetTop };
    var moved = false;
    var last = null;
    function move(next) {
      var dx = next.clientX - startX;
      var dy = next.clientY - startY;
      if (!moved && Math.abs(dx) < DRAG_THRESHOLD && Math.abs(dy) < DRAG_THRESHOLD) return;
      moved = true;
      last = placeAt(origin.left + dx, origin.top + dy);
    }
    function up() {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
      if (moved && last) quelto.setting.set('panelPos', last.left + ',' + last.top);
    }
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
  });
  header.addEventListener('dblclick', function (event) {
    if (event.target.closest('button')) return;
    quelto.setting.set('panelPos', '');
    placeDefault();
  });
}

function buildPanel() {
  panel = element('div', 'md-diary-panel');
  panel.id = 'md-diary-panel';
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', t('openDiary'));
  var header = element('div', 'md-diary-header');
  header.title = t('dragHint');
  header.appendChild(button('md-diary-nav', '\u2039', t('calPrev'), function () { shiftMonth(-1); }));
  header.appendChild(element('span', 'md-diary-title'));
  header.appendChild(button('md-diary-nav', '\u203a', t('calNext'), function () { shiftMonth(1); }));
  header.appendChild(button('md-diary-nav md-diary-gear', '\u2699', t('calSettings'), function () {
    settingsOpen = !settingsOpen;
    render();
  }));
  header.appendChild(button('md-diary-nav md-diary-close', '\u00d7', t('calClose'), closePanel));
  draggable(header);
  panel.appendChild(header);
  panel.appendChild(element('div', 'md-diary-body'));
  document.body.appendChild(panel);
}

function openPanel() {
  if (!panel) buildPanel();
  panel.hidden = false;
  today = new Date();
  render();
  placeStored();
  loadEntries().then(render);
}

function closePanel() {
  if (panel) panel.hidden = true;
  selected = null;
}

function togglePanel() {
  if (panel && !panel.hidden) closePanel();
  else openPanel();
}

// While the panel is open, Escape belongs to it (it closes only through its buttons) and Enter
// creates the selected day.
document.addEventListener('keydown', function (event) {
  if (!panel || panel.hidden) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
  } else if (event.key === 'Enter' && selected && !entries[selected] && !(event.target.closest && event.target.closest('input'))) {
    event.preventDefault();
    event.stopPropagation();
    createSelected();
  }
}, true);

function loadStyles() {
  var link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = '/_ext/' + quelto.id + '/calendar.css';
  document.head.appendChild(link);
}

quelto.onReady(function () {
  loadStyles();
  var spec = (quelto.manifest.activate && quelto.manifest.activate.toolbar) || {};
  toolbarButton = quelto.toolbar.add({ icon: spec.icon || 'icon.svg', tooltip: spec.tooltip || 'openDiary', onClick: togglePanel });
});
