// The page's snippet registry (`QueltoSnippetPlugins`): the one set of templates and the one template
// parser of both editors. The page loads it before any editor (it opens the edit bundle).
export function snippetRegistry() {
  return window.QueltoSnippetPlugins;
}

// { text, stops }: the template with its placeholders' defaults, and the stops' offsets.
export function parseTemplate(template) {
  return snippetRegistry().parse(template);
}

// The writer's own snippet of that trigger, else the built-in one; null when neither exists.
export function lookupSnippet(trigger, userSnippets) {
  var resolved = snippetRegistry().resolve(trigger, userSnippets);
  return resolved ? resolved.template : null;
}
