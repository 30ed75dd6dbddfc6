# The SDK's icon set: every .svg file here is embedded behind an accessor named after it
# (areaLight.svg: qm::vessa_sdk::impl::areaLight_svg), and one generated list names them all,
# one VESSA_SDK_SVG_ICON(name) line per icon, for the code that declares and registers them.
file(GLOB vessa_svg_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
set(vessa_svg_icon_list "")
foreach(icon IN LISTS vessa_svg_icons)
    get_filename_component(name ${icon} NAME_WE)
    vessa_embed(${icon} qm::vessa_sdk::impl::${name}_svg HEADER sdk/svg/svg_icon_set.h)
    string(APPEND vessa_svg_icon_list "VESSA_SDK_SVG_ICON(${name})\n")
endforeach()
# Written only when the list changes, so adding no icon rebuilds nothing.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/embedded/svg_icon_list.inc
     CONTENT "${vessa_svg_icon_list}")
target_include_directories(vessa_objects PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}>)
