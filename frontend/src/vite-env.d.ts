/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_PRESENCE_ENDPOINT?: string;
  readonly VITE_PRESENCE_SCHEME?: string;
  readonly VITE_SOCIAL_LINKS?: string;
  readonly VITE_GAME_RELEASE_REPO?: string;
  readonly VITE_LAUNCHER_RELEASE_REPO?: string;
}
