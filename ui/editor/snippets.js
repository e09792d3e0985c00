// Snippet templates: the page's shared snippet registry when it has one, else a few built-in ones.
var BUILTIN_SNIPPETS = {
  table: '| ${1:标题1} | ${2:标题2} |\n| --- | --- |\n| ${3:内容} | ${4:内容} |',
  link: '[${1:描述}](${2:url})',
  img: '![${1:alt}](${2:url})',
  image: '![${1:alt}](${2:url})'
};

export function snippetRegistry() {
  var plugins = window.QueltoSnippetPlugins;
  return plugins && typeof plugins.parse === 'function' ? plugins : null;
}

// "${n}" and "${n:default}" become their default text; the stops are their offsets ordered by n,
// the first placeholder of each n counting.
export function parseTemplate(template) {
  var shared = snippetRegistry();
  if (shared) return shared.parse(template);
  var text = '';
  var found = [];
  var last = 0;
  var placeholder = /\$\{(\d+)(?::([^}]*))?\}/g;
  var match;
  while ((match = placeholder.exec(template))) {
    text += template.slice(last, match.index);
    found.push({ n: Number(match[1]), at: text.length });
    text += match[2] || '';
    last = placeholder.lastIndex;
  }
  text += template.slice(last);
  var seen = {};
  var stops = found.sort(function (a, b) { return a.n - b.n || a.at - b.at; })
    .filter(function (stop) { return seen[stop.n] ? false : (seen[stop.n] = true); })
    .map(function (stop) { return stop.at; });
  return { text: text, stops: stops };
}

export function lookupSnippet(trigger, userSnippets) {
  var shared = snippetRegistry();
  if (shared) {
    var resolved = shared.resolve(trigger, userSnippets);
    return resolved ? resolved.template : null;
  }
  if (Object.prototype.hasOwnProperty.call(userSnippets, trigger)) return userSnippets[trigger];
  return Object.prototype.hasOwnProperty.call(BUILTIN_SNIPPETS, trigger) ? BUILTIN_SNIPPETS[trigger] : null;
}
