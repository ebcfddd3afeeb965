import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { GetGameVersion, GetGameVersionCheck, GetLauncherVersion, GetLauncherVersionCheck, IsGameRunning } from './app';
import {
  INITIAL_GAME_STATE,
  INITIAL_LAUNCHER_INFO,
  gameStateFrom,
  launcherInfoFrom,
  type GameState,
  type LauncherInfo,
} from './launcherState';
import { settle } from './settle';
import { subscribeEvent } from './shell';

export interface LauncherState extends GameState, LauncherInfo {
  running: boolean;
  setRunning: (running: boolean) => void;
  refresh: () => Promise<void>;
}

const LauncherStateContext = createContext<LauncherState | null>(null);

export function LauncherStateProvider({ children }: { children?: ReactNode }) {
  const [game, setGame] = useState<GameState>(INITIAL_GAME_STATE);
  const [launcher, setLauncher] = useState<LauncherInfo>(INITIAL_LAUNCHER_INFO);
  const [running, setRunning] = useState(false);
  // Answers that arrive after unmount must not touch state.
  const mounted = useRef(false);

  const refresh = useCallback(async () => {
    const local = await settle(GetGameVersion);
    const check = await settle(GetGameVersionCheck);
    if (mounted.current) setGame(gameStateFrom(local, check));
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    void (async () => {
      const local = await settle(GetLauncherVersion);
      const check = await settle(GetLauncherVersionCheck);
      if (mounted.current) setLauncher(launcherInfoFrom(local, check));
    })();
    IsGameRunning().then(
      (answer) => {
        if (mounted.current) setRunning(answer);
      },
      () => {},
    );
    const cancel = subscribeEvent('game:exited', () => setRunning(false));
    return () => {
      mounted.current = false;
      cancel();
    };
  }, [refresh]);

  const value = useMemo<LauncherState>(
    () => ({ ...game, ...launcher, running, setRunning, refresh }),
    [game, launcher, running, refresh],
  );
  return <LauncherStateContext.Provider value={value}>{children}</LauncherStateContext.Provider>;
}

export function useLauncherState(): LauncherState {
  const value = useContext(LauncherStateContext);
  if (!value) throw new Error('useLauncherState must be used inside LauncherStateProvider');
  return value;
}
