import { useCallback, useEffect, useRef, useState } from 'react';
import { GetGameOpts, ResetGameOptsDefaults, SetGameOpt } from '../../bridge/app';
import { DEFAULT_GAME_OPTIONS, createLatestWriter, optionsFrom, type GameOptionValues } from './gameOptions';

export interface GameOptionsControl {
  values: GameOptionValues;
  /** Changes whenever the slider must be drawn anew at `values.volume` (the widget takes only a starting value). */
  volumeKey: number;
  setScale: (scale: string) => void;
  setVolume: (volume: number) => void;
  setAutoSave: (on: boolean) => void;
  reset: () => Promise<void>;
}

/** The three game options the page edits: read when the game is (or becomes) installed, written on every change. */
export function useGameOptions(installed: boolean): GameOptionsControl {
  const [values, setValues] = useState<GameOptionValues>(DEFAULT_GAME_OPTIONS);
  const [volumeKey, setVolumeKey] = useState(0);
  const [writers] = useState(() => ({
    scale: createLatestWriter<string>((scale) => SetGameOpt('scale', scale)),
    volume: createLatestWriter<number>((volume) => SetGameOpt('master_volume', String(volume))),
    autoSave: createLatestWriter<boolean>((on) => SetGameOpt('auto_save', on ? 'true' : 'false')),
  }));
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const show = useCallback((answer: unknown) => {
    setValues((current) => optionsFrom(answer, current));
    setVolumeKey((key) => key + 1);
  }, []);

  useEffect(() => {
    if (!installed) return;
    let live = true;
    GetGameOpts().then(
      (answer) => {
        if (live) show(answer);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [installed, show]);

  const setScale = useCallback(
    (scale: string) => {
      setValues((current) => ({ ...current, scale }));
      writers.scale.push(scale);
    },
    [writers],
  );
  const setVolume = useCallback(
    (volume: number) => {
      setValues((current) => ({ ...current, volume }));
      writers.volume.push(volume);
    },
    [writers],
  );
  const setAutoSave = useCallback(
    (autoSave: boolean) => {
      setValues((current) => ({ ...current, autoSave }));
      writers.autoSave.push(autoSave);
    },
    [writers],
  );

  const reset = useCallback(async () => {
    // A write still on its way would otherwise land after the reset and undo it.
    await Promise.all([writers.scale.idle(), writers.volume.idle(), writers.autoSave.idle()]);
    let answer: unknown;
    try {
      answer = await ResetGameOptsDefaults();
    } catch {
      return;
    }
    if (mounted.current) show(answer);
  }, [writers, show]);

  return { values, volumeKey, setScale, setVolume, setAutoSave, reset };
}
