import { useTranslation } from 'react-i18next';
import { HudButton, HudDropdown, HudToggle, type HudDropdownOption } from '../../hud';
import { MOTION_LEVELS, type MotionLevel } from '../../motion/motion';
import { isLanguage } from '../../i18n/languages';
import { changeLanguage } from '../../i18n/setup';
import { megabytesPerSecond } from '../../i18n/units';
import { FieldError, SettingsField, useFailureText } from './SettingsField';
import type { CompatibilityLayerControl } from './useCompatibilityLayer';
import type { DownloadSpeedLimitControl } from './useDownloadSpeedLimit';
import type { GeneralSettingsControl } from './useGeneralSettings';

/** Each language under its own name, whatever the interface language. */
const LANGUAGE_OPTIONS = [
  { value: 'fr', label: 'Français' },
  { value: 'en', label: 'English' },
  { value: 'it', label: 'Italiano' },
];

const MOTION_LABELS: Record<MotionLevel, string> = {
  full: 'settings.general.motionFull',
  reduced: 'settings.general.motionReduced',
  off: 'settings.general.motionOff',
};

// The drop-down's entry that opens the folder dialog; no path holds a NUL, so it cannot be taken for one.
const CHOOSE_OPTION = '\u0000choose';

function CompatibilityLayerField({ layer }: { layer: CompatibilityLayerControl }) {
  const { t } = useTranslation();
  const failure = useFailureText();
  const { layers, selected } = layer;
  if (layers === null || !layers.needed) return null;

  const label = t('settings.general.compatibilityLayer');
  const options: HudDropdownOption[] = [
    {
      value: '',
      label: t('settings.general.compatibilityLayerAutomatic', {
        path: layers.automatic || t('settings.general.compatibilityLayerNotFound'),
      }),
    },
    ...layers.detected.map((option) => ({ value: option.path, label: `${option.name} — ${option.path}` })),
  ];
  // A path chosen with the dialog is usually not among the detected ones: it still has to show.
  if (selected !== '' && !options.some((option) => option.value === selected)) {
    options.push({ value: selected, label: selected });
  }
  options.push({ value: CHOOSE_OPTION, label: t('settings.general.compatibilityLayerChoose') });

  const errors = [
    layers.problem || null,
    failure('settings.saveError', layer.error),
    failure('install.browseError', layer.browseError),
  ];
  return (
    <SettingsField label={label} description={t('settings.general.compatibilityLayerDescription')}>
      <div className="settings-compat-layer">
        <HudDropdown
          ariaLabel={label}
          options={options}
          value={selected}
          disabled={layer.busy}
          onChange={(value) => {
            if (value === CHOOSE_OPTION) void layer.choose(t('settings.general.compatibilityLayerDialogTitle'));
            else if (value !== selected) void layer.select(value);
          }}
        />
      </div>
      {errors.map((text) => text !== null && <FieldError key={text} text={text} />)}
    </SettingsField>
  );
}

/** Off, or a number of MB/s; the value is stored when the field is left or Enter is pressed. */
function DownloadSpeedLimitField({ speed }: { speed: DownloadSpeedLimitControl }) {
  const { t } = useTranslation();
  const failure = useFailureText();
  // Drawn once the stored limit is known, so the switch never shows a state that is not stored.
  if (speed.limit === null) return null;
  const on = speed.limit > 0;
  return (
    <SettingsField
      label={t('settings.general.speedLimit')}
      control={
        <div className="settings-speed-limit">
          <input
            type="number"
            inputMode="decimal"
            min={0.01}
            step={0.5}
            className="settings-number"
            aria-label={t('settings.general.speedLimitValue')}
            aria-invalid={speed.invalid}
            disabled={!on}
            value={speed.draft}
            onChange={(event) => speed.setDraft(event.target.value)}
            onBlur={() => void speed.commit()}
            onKeyDown={(event) => {
              if (event.key === 'Enter') void speed.commit();
            }}
          />
          <span className="settings-speed-limit__unit">{megabytesPerSecond(t)}</span>
          <HudToggle
            aria-label={t('settings.general.speedLimitSwitch')}
            checked={on}
            onChange={(enabled) => void speed.setEnabled(enabled)}
          />
        </div>
      }
      description={t('settings.general.speedLimitDescription')}
      error={speed.invalid ? t('settings.general.speedLimitInvalid') : failure('settings.saveError', speed.error)}
    />
  );
}

export function GeneralTab({
  general,
  layer,
  speed,
}: {
  general: GeneralSettingsControl;
  layer: CompatibilityLayerControl;
  speed: DownloadSpeedLimitControl;
}) {
  const { t, i18n } = useTranslation();
  const languageLabel = t('settings.general.language');
  const gpuReady = general.gpus !== null && general.gpus.length > 0;
  const gpuName = general.gpus === null ? '…' : (general.gpus[0] ?? t('settings.general.gpuNotFound'));
  const forceLabel = t('settings.general.forceGpu');
  const motionLabel = t('settings.general.motion');
  const failure = useFailureText();

  return (
    <div className="settings-general">
      <SettingsField
        label={languageLabel}
        control={
          <HudDropdown
            ariaLabel={languageLabel}
            options={LANGUAGE_OPTIONS}
            value={i18n.resolvedLanguage ?? i18n.language}
            onChange={(code) => {
              if (isLanguage(code)) void changeLanguage(code);
            }}
          />
        }
        description={t('settings.general.languageDescription')}
      />
      <SettingsField
        label={motionLabel}
        control={
          <HudDropdown
            ariaLabel={motionLabel}
            options={MOTION_LEVELS.map((level) => ({ value: level, label: t(MOTION_LABELS[level]) }))}
            value={general.motion}
            onChange={(value) => {
              const level = MOTION_LEVELS.find((known) => known === value);
              if (level) general.setMotion(level);
            }}
          />
        }
        description={t('settings.general.motionDescription')}
      />
      <SettingsField
        label={t('settings.launcher.autoUpdate')}
        control={
          <HudToggle
            aria-label={t('settings.launcher.autoUpdate')}
            checked={general.autoUpdate}
            onChange={general.setAutoUpdate}
          />
        }
        description={t('settings.launcher.autoUpdateDescription')}
      />
      <SettingsField
        label={t('settings.general.gpu')}
        control={<span className="settings-field__value">{gpuName}</span>}
        description={t('settings.general.gpuDescription')}
        error={failure('settings.saveError', general.forceGpuError)}
      >
        <div className="settings-field__row">
          <span className="settings-field__label">{forceLabel}</span>
          <HudToggle
            aria-label={forceLabel}
            checked={general.forceGpu}
            disabled={!gpuReady}
            onChange={general.setForceGpu}
          />
        </div>
      </SettingsField>
      <CompatibilityLayerField layer={layer} />
      <DownloadSpeedLimitField speed={speed} />
      <SettingsField
        label={t('settings.general.multiInstance')}
        control={
          <HudToggle
            aria-label={t('settings.general.multiInstance')}
            checked={general.multiInstance}
            onChange={general.setMultiInstance}
          />
        }
        description={t('settings.general.multiInstanceDescription')}
        tone="warn"
      />
      <SettingsField
        label={t('settings.general.reset')}
        control={
          <HudButton variant="ghost" onClick={general.reset}>
            {t('actions.reset')}
          </HudButton>
        }
        description={t('settings.general.resetDescription')}
      />
    </div>
  );
}
