// module: calling the compiled module's exports from the page.

// Calls an export that returns at once, its string arguments copied into the module's memory for
// the call; ccall would take it for one that waits, as the run does.
export function callNow(module, name, ...args) {
  const strings = [];
  const values = args.map((a) => {
    if (typeof a !== 'string') return a;
    strings.push(module.allocateUTF8(a));
    return strings[strings.length - 1];
  });
  try {
    return module[`_${name}`](...values);
  } finally {
    strings.forEach((p) => module._free(p));
  }
}

// The same for an export that returns a string.
export function textOf(module, name, ...args) {
  return module.UTF8ToString(callNow(module, name, ...args));
}
