# The SDK's icon set: every .svg file here is embedded behind an accessor named after it
# (areaLight.svg: qm::vessa_sdk::impl::areaLight_svg), and one generated list names them all,
# one VESSA_SDK_SVG_ICON(name) line per icon, for the code that declares and registers them.
file(GLOB vessa_svg_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
set(vessa_svg_icon_list "")
foreach(icon IN LISTS vessa_svg_icons)
    get_filename_component(name ${icon} NAME_WE)
    vessa_embed(${icon} qm::vessa_sdk::impl::${name}_svg HEADER sdk/svg_icon_set.h)
    string(APPEND vessa_svg_icon_list "VESSA_SDK_SVG_ICON(${name})\n")
endforeach()
# Written only when the list changes, so adding no icon rebuilds nothing.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/embedded/svg_icon_list.inc
     CONTENT "${vessa_svg_icon_list}")
target_include_directories(vessa_objects PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}>)

if(VESSA_BUILD_TESTS)
    find_program(VESSA_XMLLINT xmllint REQUIRED)
    add_test(NAME SvgIconSet.FilesAreWellFormedXml COMMAND ${VESSA_XMLLINT} --noout
                                                           ${vessa_svg_icons})
endif()
# The icon tests parse the embedded documents and compare renderings with rsvg-convert's.
if(TARGET sdk_tests)
    find_package(tinyxml2 REQUIRED)
    find_program(VESSA_RSVG_CONVERT rsvg-convert REQUIRED)
    target_link_libraries(sdk_tests PRIVATE tinyxml2::tinyxml2)
    target_compile_definitions(sdk_tests PRIVATE VESSA_TEST_RSVG_CONVERT="${VESSA_RSVG_CONVERT}")
endif()
