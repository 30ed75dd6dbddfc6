# The SDK's icon set: every .svg file here, embedded as one blob behind
# qm::vessa_sdk::impl::svgIconSet(), with a table of the files (svgIconSetFiles()) that the icon
# table is filled from.
file(GLOB vessa_svg_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
vessa_embed("${vessa_svg_icons}" qm::vessa_sdk::impl::svgIconSet HEADER sdk/svg/svg_icon_set.h)
