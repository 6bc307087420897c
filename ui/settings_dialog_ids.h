/* Dialog template 8000 and its controls. Plain C macros: the resource
 * compiler reads this file too. */
#ifndef SORVANTA_SETTINGS_DIALOG_IDS_H
#define SORVANTA_SETTINGS_DIALOG_IDS_H

#define IDD_SETTINGS 8000

#define IDC_SLIDER_DELAY 8000
#define IDC_SLIDER_DRY 8001
#define IDC_SLIDER_EXVOL 8002
#define IDC_DELAY_RIGHT_VALUE 8003
#define IDC_EXVOL_VALUE 8004
#define IDC_DRY_VALUE 8005
#define IDC_DELAY_LEFT_VALUE 8006
#define IDC_GROUP_DRY 8008
#define IDC_GROUP_EXVOL 8009
#define IDC_GROUP_DELAY 8010
#define IDC_LEFT_MARK 8011
#define IDC_RIGHT_MARK 8012

#endif
