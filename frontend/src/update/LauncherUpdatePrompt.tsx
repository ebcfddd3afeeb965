/** Stand-in until the launcher update prompt is built. */
export function LauncherUpdatePrompt() {
  return null;
}
