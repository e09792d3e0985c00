// A change made by the writer's keys: it scrolls into view and counts as typing for the history.
export function dispatchTyped(view, spec) {
  spec.userEvent = spec.userEvent || 'input.type';
  spec.scrollIntoView = true;
  view.dispatch(spec);
}

// One change per selection range, as EditorState.changeByRange makes them.
export function changeEachRange(view, make) {
  dispatchTyped(view, view.state.changeByRange(make));
  return true;
}
