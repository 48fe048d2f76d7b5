/* Resource ids of glimmersaver.scr, shared by the .rc script and the code. */
#ifndef GLIMMER_RESOURCE_IDS_H
#define GLIMMER_RESOURCE_IDS_H

#define IDI_GLIMMERSAVER 101
#define IDS_WINDOW_TITLE 1000
#define IDR_SCENE_DOCUMENT 107
/* The program's own picture, a "DDS" resource like the document. */
#define IDR_PROGRAM_PICTURE 2

/* Error texts 2100-2112 and display-capability texts 2200-2212. */
#define IDS_ERROR_FIRST 2100
#define IDS_DISPLAY_FIRST 2200
/* The saver's file with the " -n" switch; nothing reads it. */
#define IDS_SETUP_COMMAND 2213

/* Settings dialog. */
#define IDD_SETTINGS 106
#define IDC_DISPLAY_SETTINGS 1006
#define IDC_SOUND_SETTINGS 1007
#define IDC_WEBSITE 1017
#define IDC_STRETCH 1022

/* Sound settings dialog. */
#define IDD_SOUND_SETTINGS 2214
#define IDC_VOLUME 1021
#define IDC_MUTE 1022

/* Display settings dialogs: one adapter, and one tab per screen. */
#define IDD_DISPLAY_ONE 200
#define IDD_DISPLAY_TABS 201
#define IDC_MONITOR_TABS 2000
#define IDC_TAB_TITLE 2001
#define IDC_ADAPTER_NAME 2002
#define IDC_RENDERING 2003
#define IDC_DISPLAY_HELP 2004
#define IDC_DISABLE_HARDWARE 2005
#define IDC_USAGE_GROUP 2006
#define IDC_SHOW_SAVER 2007
#define IDC_SHOW_NOTHING 2008
#define IDC_MODE_GROUP 2009
#define IDC_MODE_LABEL 2010
#define IDC_MODE_LIST 2011
#define IDC_AUTOMATIC_TEXT 2012
#define IDC_MODE_NOTE 2013
#define IDC_REVERSE_ORDER 2015
#define IDC_MODE_TEMPLATE 2016

#endif
