/** Stand-in until the credits roster is built. */
export function TeamGrid() {
  return null;
}
