import { useCallback, useEffect, useRef, useState } from 'react';
import { GetGameOpts, ResetGameOptsDefaults, SetGameOpt } from '../../bridge/app';
import { errorText, settle } from '../../bridge/settle';
import { DEFAULT_GAME_OPTIONS, createLatestWriter, optionsFrom, type GameOptionValues } from './gameOptions';
import { useMountedRef } from '../../operation/useMountedRef';

type Option = keyof GameOptionValues;

/** The back end's text of a failed write, by the field that shows it, until that field's next change. */
export type GameOptionErrors = Partial<Record<Option | 'reset', string>>;

export interface GameOptionsControl {
  values: GameOptionValues;
  /** Changes whenever the slider must be drawn anew at `values.volume` (the widget takes only a starting value). */
  volumeKey: number;
  errors: GameOptionErrors;
  setScale: (scale: string) => void;
  setVolume: (volume: number) => void;
  setAutoSave: (on: boolean) => void;
  reset: () => Promise<void>;
}

const OPTION_TEXT: { [K in Option]: (value: GameOptionValues[K]) => [string, string] } = {
  scale: (scale) => ['scale', scale],
  volume: (volume) => ['master_volume', String(volume)],
  autoSave: (on) => ['auto_save', on ? 'true' : 'false'],
};

/** The three game options the page edits: read when the game is (or becomes) installed, written on every change. */
export function useGameOptions(installed: boolean): GameOptionsControl {
  const [values, setValues] = useState<GameOptionValues>(DEFAULT_GAME_OPTIONS);
  const [volumeKey, setVolumeKey] = useState(0);
  const [errors, setErrors] = useState<GameOptionErrors>({});
  // What the back end last said is stored, the fallback when it cannot be read again.
  const stored = useRef<GameOptionValues>(DEFAULT_GAME_OPTIONS);
  // Counts the player's changes of each option, so a late read does not undo a newer change.
  const changes = useRef<Record<Option, number>>({ scale: 0, volume: 0, autoSave: 0 });
  const mounted = useMountedRef();

  /** Shows `fields` of an answered options map (all three when none are named). */
  const show = useCallback((answer: unknown, fields?: Option[]) => {
    const next = optionsFrom(answer, stored.current);
    stored.current = next;
    setValues((current) => {
      if (!fields) return next;
      const shown = { ...current };
      for (const field of fields) Object.assign(shown, { [field]: next[field] });
      return shown;
    });
    if (!fields || fields.includes('volume')) setVolumeKey((key) => key + 1);
  }, []);

  /** Shows what is stored for `fields`, read again, except where the player has changed them since. */
  const showStored = useCallback(
    async (fields: Option[]) => {
      const seen = { ...changes.current };
      const answer = await settle(() => GetGameOpts());
      const untouched = fields.filter((field) => changes.current[field] === seen[field]);
      if (mounted.current && untouched.length > 0) show(answer.ok ? answer.value : null, untouched);
    },
    [show],
  );

  /** A write failed: the field says so and its control goes back to what is stored. */
  const restore = useCallback(
    (field: Option, reason: unknown) => {
      setErrors((current) => ({ ...current, [field]: errorText(reason) }));
      void showStored([field]);
    },
    [showStored],
  );
  const restoreRef = useRef(restore);
  restoreRef.current = restore;

  const [writers] = useState(() => {
    const writer = <K extends Option>(field: K) =>
      createLatestWriter<GameOptionValues[K]>(
        async (value) => {
          await SetGameOpt(...OPTION_TEXT[field](value));
          stored.current = { ...stored.current, [field]: value };
        },
        (reason) => restoreRef.current(field, reason),
      );
    return { scale: writer('scale'), volume: writer('volume'), autoSave: writer('autoSave') };
  });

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

  const change = useCallback(
    <K extends Option>(field: K, value: GameOptionValues[K]) => {
      changes.current[field] += 1;
      setErrors((current) => ({ ...current, [field]: undefined }));
      setValues((current) => ({ ...current, [field]: value }));
      (writers[field] as { push: (value: GameOptionValues[K]) => void }).push(value);
    },
    [writers],
  );
  const setScale = useCallback((scale: string) => change('scale', scale), [change]);
  const setVolume = useCallback((volume: number) => change('volume', volume), [change]);
  const setAutoSave = useCallback((autoSave: boolean) => change('autoSave', autoSave), [change]);

  const reset = useCallback(async () => {
    // A write still on its way would otherwise land after the reset and undo it.
    await Promise.all([writers.scale.idle(), writers.volume.idle(), writers.autoSave.idle()]);
    setErrors({});
    const answer = await settle(() => ResetGameOptsDefaults());
    if (!mounted.current) return;
    if (answer.ok) {
      show(answer.value);
      return;
    }
    setErrors({ reset: answer.error });
    // Whatever the failed reset left behind is what the controls show.
    await showStored(['scale', 'volume', 'autoSave']);
  }, [writers, show, showStored]);

  return { values, volumeKey, errors, setScale, setVolume, setAutoSave, reset };
}
